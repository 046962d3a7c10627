// The desktop harness's waits are bounded: `waitFor` gives up at its deadline even
// while a check hangs, and a seam request that gets no answer fails on its own
// instead of holding the test until the runner's timeout.
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer, type Server, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { Program, waitFor, type Desktop, type Started } from '../../e2e/desktop/harness';

describe('waitFor', () => {
  const never = () => new Promise<never>(() => {});
  const counting = (answers: unknown[]) => {
    let i = 0;
    return () => {
      const a = answers[Math.min(i++, answers.length - 1)];
      if (a instanceof Error) throw a;
      return a as string | undefined | false;
    };
  };

  it.each([
    { case: 'a check that never answers', probe: never, error: /timed out waiting for the thing: a check was still running after 200 ms/ },
    { case: 'a check that keeps saying no', probe: counting([false]), error: /^timed out waiting for the thing$/ },
    {
      case: 'a check that keeps failing',
      probe: counting([new Error('no window')]),
      error: /^timed out waiting for the thing: Error: no window$/,
    },
  ])(
    'fails by its deadline on $case',
    async ({ probe, error }) => {
      await expect(waitFor('the thing', probe, 200, 20)).rejects.toThrow(error);
    },
    10_000,
  );

  it('resolves with the first value that is neither undefined nor false, past failures and refusals', async () => {
    await expect(waitFor('the thing', counting([undefined, new Error('not yet'), false, 'there', 'later']), 10_000, 1)).resolves.toBe(
      'there',
    );
  });
});

describe('seam requests', () => {
  const dir = mkdtempSync(join(tmpdir(), 'qorvane-harness-waits-'));
  const socketPath = join(dir, 'seam');
  let server: Server | undefined;
  const clients: Socket[] = [];
  afterEach(async () => {
    for (const c of clients.splice(0)) c.destroy();
    await new Promise<void>((ok) => (server ? server.close(() => ok()) : ok()));
    server = undefined;
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  /** A seam that answers the requests whose op is in `answered`, and never the others. */
  async function connectTo(answered: string[]): Promise<Program> {
    server = createServer((socket) => {
      clients.push(socket);
      let buffer = '';
      socket.on('data', (chunk) => {
        buffer += chunk.toString();
        let nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
          const message = JSON.parse(buffer.slice(0, nl)) as { id: number; op: string };
          buffer = buffer.slice(nl + 1);
          if (answered.includes(message.op)) socket.write(JSON.stringify({ id: message.id, ok: true, value: message.op }) + '\n');
        }
      });
    });
    await new Promise<void>((ok) => server!.listen(socketPath, ok));
    const program = new Program({} as Desktop, { running: true } as Started, socketPath);
    await program.connect(5_000);
    return program;
  }

  it('fails a request the seam never answers, and still serves the next one', async () => {
    const program = await connectTo(['windows']);
    await expect(program.request('painted', {}, 200)).rejects.toThrow('the seam did not answer "painted" within 200 ms');
    await expect(program.request('windows', {}, 5_000)).resolves.toBe('windows');
  }, 10_000);
});
