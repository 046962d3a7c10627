// A real desktop panel on the private desktop: Debian's xfce4-panel with only its
// systray plugin, which hosts StatusNotifierItems (it owns
// org.kde.StatusNotifierWatcher) and XEmbed icons alike. The panel sits along the
// top of the screen, 32 pixels high; the tray's first icon takes its left end.
//
// The panel reads its layout from xfconf: the test writes the channel file under
// the desktop's XDG_CONFIG_HOME and starts xfconfd itself (the private session
// bus starts no services). On `ownBus` the panel gets a session bus of its own,
// so the program's bus has no StatusNotifierWatcher and the program's icon takes
// the XEmbed path into the same panel.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { type Desktop, type Started, run, waitFor } from './harness';

export const PANEL_HEIGHT = 32;
/** Where the tray's first icon sits on the screen. */
export const FIRST_ICON = { x: 0, y: 0, width: 32, height: 32 };
/** A click (repeated `repeat` times, 80 ms apart) in the middle of the tray's first icon. */
export const clickFirstIcon = (desktop: Desktop, button: 1 | 2 | 3, repeat = 1) =>
  desktop.x('xdotool', [
    'mousemove',
    String(FIRST_ICON.x + FIRST_ICON.width / 2),
    String(FIRST_ICON.y + FIRST_ICON.height / 2),
    'click',
    '--repeat',
    String(repeat),
    '--delay',
    '80',
    String(button),
  ]);
const XFCONFD = '/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd';

const PANEL_CHANNEL = `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="${PANEL_HEIGHT}"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
`;

const WATCHER = ['--dest', 'org.kde.StatusNotifierWatcher', '--object-path', '/StatusNotifierWatcher'];

export class Panel {
  private panel?: Started;
  private constructor(
    readonly desktop: Desktop,
    /** The environment the panel runs in (its session bus). */
    readonly env: NodeJS.ProcessEnv,
  ) {}

  static async start(desktop: Desktop, options: { ownBus?: boolean } = {}): Promise<Panel> {
    const dir = join(String(desktop.env.XDG_CONFIG_HOME), 'xfce4/xfconf/xfce-perchannel-xml');
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'xfce4-panel.xml'), PANEL_CHANNEL);
    let env = desktop.env;
    if (options.ownBus) {
      const bus = await desktop.spawnTool('dbus-daemon', [
        `--config-file=${join(desktop.root, 'session-bus.conf')}`,
        '--nofork',
        '--print-address=1',
      ]);
      const address = await waitFor('the panel bus', () => bus.stdout.includes('\n') && bus.stdout.split('\n')[0].trim());
      env = { ...desktop.env, DBUS_SESSION_BUS_ADDRESS: address };
    }
    const panel = new Panel(desktop, env);
    await desktop.spawnTool(XFCONFD, [], { env });
    await waitFor('xfconfd', () =>
      panel
        .gdbus(['call', '--dest', 'org.xfce.Xfconf', '--object-path', '/org/xfce/Xfconf', '--method', 'org.xfce.Xfconf.ListChannels'])
        .then(
          () => true,
          () => false,
        ),
    );
    await panel.launch();
    return panel;
  }

  /** Starts the panel and waits until its tray has taken the XEmbed selection and the watcher name. */
  async launch() {
    this.panel = await this.desktop.spawnTool('xfce4-panel', ['--disable-wm-check'], { env: this.env });
    await waitFor("the panel's StatusNotifierItem host", async () => (await this.hostRegistered()) === true);
    await waitFor(
      'the panel window',
      async () => (await run('xdotool', ['search', '--onlyvisible', '--classname', 'xfce4-panel'], this.env).catch(() => '')).trim() !== '',
    );
  }

  /** Ends the panel as a user does (`xfce4-panel --quit`) and waits until its process is gone. */
  async quit() {
    await run('xfce4-panel', ['--quit'], this.env);
    await this.panel?.waitExit(20_000);
    this.panel = undefined;
  }

  gdbus(args: string[]): Promise<string> {
    return run('gdbus', [args[0], '--session', ...args.slice(1)], this.env);
  }

  async hostRegistered(): Promise<boolean | undefined> {
    const out = await this.gdbus([
      'call',
      ...WATCHER,
      '--method',
      'org.freedesktop.DBus.Properties.Get',
      'org.kde.StatusNotifierWatcher',
      'IsStatusNotifierHostRegistered',
    ]).catch(() => '');
    if (!out) return undefined;
    return /true/.test(out);
  }

  /** The watcher's RegisteredStatusNotifierItems. */
  async registeredItems(): Promise<string[]> {
    const out = await this.gdbus([
      'call',
      ...WATCHER,
      '--method',
      'org.freedesktop.DBus.Properties.Get',
      'org.kde.StatusNotifierWatcher',
      'RegisteredStatusNotifierItems',
    ]).catch(() => '');
    return [...out.matchAll(/'([^']+)'/g)].map((m) => m[1]);
  }

  /** Standard deviation of the grey levels of a screen rectangle (0 for one flat colour). */
  async spread(rect = FIRST_ICON): Promise<number> {
    const file = join(this.desktop.root, `crop-${Date.now()}.png`);
    await this.desktop.x('import', ['-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage', file]);
    return Number(await this.desktop.x('convert', [file, '-colorspace', 'gray', '-format', '%[fx:standard_deviation]', 'info:']));
  }
}
