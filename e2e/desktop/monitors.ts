// Several monitors on the private desktop: Xorg with the dummy video driver
// (Debian xserver-xorg-video-dummy), started by Desktop.start({ xorg: true }).
// Its outputs are DUMMY0 … DUMMY15 and only DUMMY0 starts connected; xrandr
// gives the second its mode and place, and takes it away again as unplugging a
// monitor does.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { type Desktop, sleep } from './harness';

export interface Output {
  name: string;
  mode: string;
  x: number;
  y: number;
  width: number;
  height: number;
}
/** The two layouts the tests use: a 1920×1080 primary, or a 3840×2160 one (for scale 2), each with a 1280×1024 monitor at its right. */
export const layouts = {
  hd: [
    { name: 'DUMMY0', mode: '1920x1080', x: 0, y: 0, width: 1920, height: 1080 },
    { name: 'DUMMY1', mode: '1280x1024b', x: 1920, y: 0, width: 1280, height: 1024 },
  ],
  uhd: [
    { name: 'DUMMY0', mode: '3840x2160', x: 0, y: 0, width: 3840, height: 2160 },
    { name: 'DUMMY1', mode: '1280x1024b', x: 3840, y: 0, width: 1280, height: 1024 },
  ],
} satisfies Record<string, Output[]>;

/** Writes the server's configuration below `root` and returns its path. */
export function writeXorgConfig(root: string): string {
  const file = join(root, 'xorg.conf');
  writeFileSync(
    file,
    `Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1280x1024b" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
  Modeline "3840x2160" 200.00 3840 4016 4104 4400 2160 2168 2178 2250 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080"
    Virtual 5120 2160
  EndSubSection
EndSection
`,
  );
  return file;
}

/** The monitors as `xrandr --listmonitors` reports them: name, rectangle, primary. */
export async function listMonitors(desktop: Desktop) {
  const out = await desktop.x('xrandr', ['--listmonitors']);
  return [...out.matchAll(/^\s*\d+: \+(\*?)(\S+) (\d+)\/\d+x(\d+)\/\d+\+(-?\d+)\+(-?\d+)/gm)].map((m) => ({
    name: m[2],
    primary: m[1] === '*',
    width: Number(m[3]),
    height: Number(m[4]),
    x: Number(m[5]),
    y: Number(m[6]),
  }));
}

/** Runs xrandr steps until the server reports exactly `want` (a first call right after start may not take). */
async function settle(desktop: Desktop, steps: string[][], want: Output[]) {
  const key = (list: { name: string; x: number; y: number; width: number; height: number }[]) =>
    JSON.stringify(list.map((m) => [m.name, m.x, m.y, m.width, m.height]));
  for (let attempt = 0; attempt < 20; ++attempt) {
    for (const step of steps) await desktop.x('xrandr', step).catch(() => '');
    if (key(await listMonitors(desktop)) === key(want)) return;
    await sleep(250);
  }
  throw new Error(`xrandr did not reach ${key(want)}: ${JSON.stringify(await listMonitors(desktop))}`);
}

/** Gives DUMMY0 (primary) and DUMMY1 the modes and places of `layout`. */
export async function plugSecond(desktop: Desktop, layout: Output[] = layouts.hd) {
  const [first, second] = layout;
  await desktop
    .x('xrandr', ['--newmode', '1280x1024b', '108.00', '1280', '1328', '1440', '1688', '1024', '1025', '1028', '1066', '+hsync', '+vsync'])
    .catch(() => '');
  await desktop.x('xrandr', ['--addmode', second.name, second.mode]).catch(() => '');
  await settle(
    desktop,
    [
      [
        '--fb',
        `${second.x + second.width}x${Math.max(first.height, second.height)}`,
        '--output',
        first.name,
        '--mode',
        first.mode,
        '--pos',
        `${first.x}x${first.y}`,
        '--primary',
      ],
      ['--output', second.name, '--mode', second.mode, '--pos', `${second.x}x${second.y}`],
    ],
    layout,
  );
}

/** Takes DUMMY1 away, as unplugging it does. */
export async function unplugSecond(desktop: Desktop, layout: Output[] = layouts.hd) {
  await settle(desktop, [['--output', 'DUMMY1', '--off']], layout.slice(0, 1));
}
