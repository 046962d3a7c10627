// The one static web server of the browser tests and benchmarks: serves the
// interface build (build/web) on the loopback address, as any static server
// would, so that an ordinary browser opens it.
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WEB_DIR = fileURLToPath(new URL('../../build/web', import.meta.url));

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

export interface WebServer {
  /** http://127.0.0.1:<port>/ */
  url: string;
  /** Requests answered so far. */
  hits: () => number;
  close: () => Promise<void>;
}

export interface ServeOptions {
  /** Answers a request before the files do (return true when it did). */
  handle?: (req: IncomingMessage, res: ServerResponse) => boolean;
  /** Changes the text of index.html as it is served. */
  page?: (html: string) => string;
}

/** Serves `dir` (build/web unless told) at http://127.0.0.1:<port>/; never a file outside it. */
export async function serveWeb(dir = WEB_DIR, options: ServeOptions = {}): Promise<WebServer> {
  if (!existsSync(join(dir, 'index.html'))) throw new Error(`no interface build in ${dir}: run make web`);
  let count = 0;
  const server = createServer(async (req, res) => {
    count++;
    if (options.handle?.(req, res)) return;
    try {
      const path = decodeURIComponent((req.url ?? '/').split(/[?#]/)[0]);
      const rel = normalize(path === '/' ? '/index.html' : path).replace(/^(\.\.[/\\])+/, '');
      const file = join(dir, rel);
      let body: Buffer | string = await readFile(file);
      if (options.page && rel === '/index.html') body = options.page(body.toString());
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    hits: () => count,
    close: () => new Promise<void>((ok) => server.close(() => ok())),
  };
}
