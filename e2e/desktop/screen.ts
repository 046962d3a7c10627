// What the X server shows, read as pixels: one screenshot of the root window
// (ImageMagick's `import`), and the overlay's X window as xwininfo sees it.
import { execFile } from 'node:child_process';
import { type Desktop, SCREEN } from './harness';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Shot {
  /** The pixel at (x, y) as [r, g, b]. */
  at(x: number, y: number): [number, number, number];
}

export function screenshot(desktop: Desktop): Promise<Shot> {
  return new Promise((resolve, reject) => {
    execFile(
      'import',
      ['-window', 'root', '-depth', '8', 'rgb:-'],
      { env: desktop.env, encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 },
      (error, stdout) => {
        if (error) return reject(error);
        if (stdout.length !== SCREEN.width * SCREEN.height * 3) return reject(new Error(`screenshot of ${stdout.length} bytes`));
        resolve({
          at: (x, y) => {
            const i = (y * SCREEN.width + x) * 3;
            return [stdout[i], stdout[i + 1], stdout[i + 2]];
          },
        });
      },
    );
  });
}

const inside = (r: Rect, x: number, y: number) => x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;

/** The rectangle grown by `by` pixels on every side. */
export const grown = (r: Rect, by: number): Rect => ({ x: r.x - by, y: r.y - by, width: r.width + 2 * by, height: r.height + 2 * by });

/**
 * Compares two screenshots every `step` pixels: how many sampled points differ inside `box`
 * and outside `margin` (a box grown by what its shadow may reach), and how many were looked at.
 */
export function compareShots(a: Shot, b: Shot, box: Rect, margin: Rect, step = 4) {
  const out = { insideDiffer: 0, insideCount: 0, outsideDiffer: 0, outsideCount: 0 };
  for (let y = 0; y < SCREEN.height; y += step) {
    for (let x = 0; x < SCREEN.width; x += step) {
      const [p, q] = [a.at(x, y), b.at(x, y)];
      const differ = p[0] !== q[0] || p[1] !== q[1] || p[2] !== q[2];
      if (inside(box, x, y)) {
        out.insideCount++;
        if (differ) out.insideDiffer++;
      } else if (!inside(margin, x, y)) {
        out.outsideCount++;
        if (differ) out.outsideDiffer++;
      }
    }
  }
  return out;
}

/**
 * Whether the X window is override-redirect (outside the window manager's care), and the extents
 * of its bounding shape (undefined while it has none: the whole window is shown).
 */
export async function xWindowShape(desktop: Desktop, id: number) {
  const info = await desktop.x('xwininfo', ['-shape', '-id', String(id)]);
  const extents = /Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(info);
  return {
    overrideRedirect: /Override Redirect State: yes/.test(info),
    bounding: extents ? { x: Number(extents[3]), y: Number(extents[4]), width: Number(extents[1]), height: Number(extents[2]) } : undefined,
  };
}

/** The widget's panel box in the overlay page (its window's pixels). */
export async function panelBox(program: { eval<T>(script: string, window?: 'main' | 'overlay'): Promise<T> }): Promise<Rect | null> {
  return program.eval<Rect | null>(
    `const p = document.querySelector('.ov'); if (!p) return null; const r = p.getBoundingClientRect();
     return { x: Math.floor(r.left), y: Math.floor(r.top), width: Math.ceil(r.right) - Math.floor(r.left), height: Math.ceil(r.bottom) - Math.floor(r.top) };`,
    'overlay',
  );
}
