// Helpers of the reliability tests: the program's whole process tree, killing it
// outright, and reading or planting the stored document through the page.
import type { Desktop, Program } from './harness';
import { waitFor } from './harness';
import { isGoneOrZombie, processTree as treeOf } from '../support/process-tree';

export { isAlive, rssKiB } from '../support/process-tree';

export const KEY = 'qet-homework-v1';
export const SIDE_PREFIX = `${KEY}.unreadable-`;

/** Every live process below `root` (itself included). */
export const processTree = (root: number): number[] => treeOf(root).map((p) => p.pid);

/**
 * SIGKILL to the program and every process below it (web and network processes
 * included) at once, as a power cut would leave them; resolves when all are gone.
 */
export async function killTree(program: Program): Promise<number[]> {
  const pids = processTree(program.process.pid);
  try {
    process.kill(-program.process.pid, 'SIGKILL');
  } catch {
    /* the group is gone */
  }
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
  await program.process.exited;
  await waitFor('the killed processes to go', () => pids.every(isGoneOrZombie), 10_000, 20);
  await program.stop();
  return pids;
}

/** Launches the program and waits until its page has drawn. */
export async function start(desktop: Desktop): Promise<Program> {
  const program = await desktop.launch();
  await program.waitPainted();
  return program;
}

/** Ends the program the way a user does (the tray menu's quit) and waits for its exit. */
export async function quit(program: Program): Promise<void> {
  await program.tray('menu-quit');
  await program.process.waitExit(15_000);
  await program.stop();
}

export const storedText = (program: Program) => program.eval<string | null>(`return localStorage.getItem(${JSON.stringify(KEY)});`);

export const sideEntries = (program: Program) =>
  program.eval<[string, string][]>(`
    const out = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.startsWith(${JSON.stringify(SIDE_PREFIX)})) out.push([k, localStorage.getItem(k)]);
    }
    return out;`);

/**
 * Puts `text` under the document key and reloads the page, so that the main
 * screen starts on it (and stores its reading of it at once).
 */
export async function plantAndReload(program: Program, text: string): Promise<void> {
  await program.eval(
    `window.__beforeReload = true; localStorage.clear(); localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(text)}); return null;`,
  );
  await program.eval(`setTimeout(() => location.reload(), 0); return null;`);
  await waitFor(
    'the reloaded page',
    async () =>
      (await program.eval<boolean>(
        `return document.readyState === 'complete' && !!document.querySelector('#root > *') && !window.__beforeReload;`,
      )) === true,
    30_000,
    100,
  );
}

/** One character with every daily task, stored as a fresh document would be. */
export function oneCharacterDocument(): string {
  return JSON.stringify({
    characters: [
      {
        id: 'c1',
        name: '내구캐릭',
        server: '',
        cls: '',
        itemLevel: '1700',
        enabled: ['chaos', 'guardian', 'abyss-dungeon', 'raid:지평 1단'],
        earnsGold: true,
        visible: true,
        collapsed: false,
        order: 0,
      },
    ],
  });
}
