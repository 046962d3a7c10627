// The origin lock of the real program: no page of another origin ever loads in
// its windows, so none can reach the five commands; navigation away from the
// private origin is refused in both windows; and the program fetches nothing
// from any network, neither by itself nor when its page asks.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { AFTER_NAVIGATION_DECIDED, Desktop, type Program, waitFor } from './harness';

// A page that, wherever it runs, tries every way to the shell's commands: had any
// worked, an overlay window would appear, or the top page would hear of it.
const HOSTILE_SCRIPT = `
  const tell = (how) => { try { (window.top || window).postMessage({ reached: how }, '*'); } catch (e) {} };
  try { window.__QORVANE_IPC__.call('set_overlay_enabled', { enabled: true }).then(() => tell('ipc')); } catch (e) {}
  try {
    window.webkit.messageHandlers.qorvane
      .postMessage(JSON.stringify({ name: 'set_overlay_enabled', args: { enabled: true } }))
      .then(() => tell('handler'));
  } catch (e) {}
  tell('loaded');`;
const HOSTILE_PAGE = `<!doctype html><html><body><p id="foreign">foreign</p><script>${HOSTILE_SCRIPT}</script></body></html>`;

describe('the origin lock', () => {
  let desktop: Desktop;
  let program: Program;
  let server: Server;
  let hits: string[] = [];
  let base = '';
  let fileUrl = '';

  beforeAll(async () => {
    server = createServer((req, res) => {
      hits.push(`${req.method} ${req.url}`);
      res.writeHead(200, { 'content-type': 'text/html', 'access-control-allow-origin': '*' }).end(HOSTILE_PAGE);
    });
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    desktop = await Desktop.start();
    const file = join(desktop.root, 'hostile.html');
    writeFileSync(file, HOSTILE_PAGE);
    fileUrl = `file://${file}`;
    // Any request the program's web stack made through a proxy would reach the counting server too.
    program = await desktop.launch({ env: { http_proxy: base, https_proxy: base, HTTP_PROXY: base, HTTPS_PROXY: base, all_proxy: base } });
    await program.waitPainted();
    await program.eval(
      `window.__reached = []; window.addEventListener('message', (e) => window.__reached.push(e.data && e.data.reached)); return null;`,
    );
  });
  // Whatever reached the counting server during a case fails that case: a request its page
  // made, or one the program made of its own meanwhile. Each case starts with none.
  afterEach(() => {
    const seen = hits;
    hits = [];
    expect(seen).toEqual([]);
  });
  afterAll(async () => {
    await program?.stop();
    await desktop?.close();
    await new Promise<void>((ok) => server?.close(() => ok()));
  });

  const targets = () => [
    ['a loopback web page', base],
    ['a data: page', `data:text/html,${encodeURIComponent(HOSTILE_PAGE)}`],
    ['a file: page', fileUrl],
    ['about:blank', 'about:blank'],
    ['another host on the private scheme', 'qorvane://evil/index.html'],
    ['a blob: page of another origin', `blob:${base}0f4b2a40-1b0e-4c0e-9a55-aaaaaaaaaaaa`],
  ];

  const overlayExists = async () => (await program.windows()).some((w) => w.label === 'overlay');

  it.each(['main', 'overlay'] as const)('refuses every navigation away from the private origin in the %s window', async (win) => {
    if (win === 'overlay') {
      expect((await program.call('set_overlay_enabled', { enabled: true })).ok).toBe(true);
      await waitFor(
        'the overlay page',
        async () => (await program.eval<number>(`return document.querySelectorAll('.ov').length;`, 'overlay')) === 1,
      );
    }
    await program.eval(`window.__kept = 'page'; return null;`, win);
    for (const [what, url] of targets()) {
      // Each answer comes once the shell has decided on the navigation: a page that went
      // elsewhere would never answer, or answer with another address.
      expect([
        what,
        await program.eval(
          `location.href = ${JSON.stringify(url)}; ${AFTER_NAVIGATION_DECIDED} return [location.href, window.__kept];`,
          win,
        ),
      ]).toEqual([what, ['qorvane://app/index.html', 'page']]);
      expect([
        what,
        await program.eval(`const opened = window.open(${JSON.stringify(url)}); ${AFTER_NAVIGATION_DECIDED} return opened === null;`, win),
      ]).toEqual([what, true]);
      expect((await program.windows()).map((w) => w.label).sort()).toEqual(win === 'overlay' ? ['main', 'overlay'] : ['main']);
    }
    if (win === 'overlay') {
      expect((await program.call('set_overlay_enabled', { enabled: false })).ok).toBe(true);
      await waitFor('the overlay to go', async () => !(await overlayExists()));
    }
  });

  // How each refused frame shows that its attempt is over: the page's report that its rules
  // refused the address; the empty page about:blank, loaded on the spot (the engine refuses a
  // web page in a page of a secure origin, and a local file, at once, and an address that loads
  // cannot have loaded by then); or no frame at all, which the engine does not open on another
  // origin's blob: address.
  const frameEnds: Record<string, string> = {
    'a loopback web page': 'load about:blank',
    'a data: page': 'refused',
    'a file: page': 'load about:blank',
    'about:blank': 'load about:blank',
    'another host on the private scheme': 'refused',
    'a blob: page of another origin': 'no frame',
  };

  it.each(targets().map(([what, url]) => [what, url] as const))(
    'a frame of %s never loads, so its page never reaches the commands',
    async (what, url) => {
      const result = await program.eval<{ ended: string; events: string[]; content: string }>(`
      const frame = document.createElement('iframe');
      const events = [];
      let heard = () => {};
      frame.addEventListener('load', () => {
        let at;
        try { at = frame.contentWindow.location.href; } catch (e) { at = 'elsewhere'; }
        events.push('load ' + at);
        heard();
      });
      const report = (e) => {
        if (e.effectiveDirective === 'frame-src' && ${JSON.stringify(url)}.startsWith(e.blockedURI)) { events.push('refused'); heard(); }
      };
      document.addEventListener('securitypolicyviolation', report);
      frame.src = ${JSON.stringify(url)};
      document.body.appendChild(frame);
      const want = ${JSON.stringify(frameEnds[what])};
      const ended = !frame.contentWindow
        ? 'no frame'
        : want === 'load about:blank'
        ? (events.includes(want) ? want : 'not on the spot')
        : await Promise.race([
            new Promise((r) => { heard = () => { if (events.includes(want)) r(want); }; heard(); }),
            new Promise((r) => setTimeout(() => r('undecided'), 20000)),
          ]);
      ${AFTER_NAVIGATION_DECIDED}
      let content;
      try { content = frame.contentDocument ? frame.contentDocument.documentElement.outerHTML : 'no document'; }
      catch (e) { content = 'inaccessible'; }
      frame.remove();
      document.removeEventListener('securitypolicyviolation', report);
      return { ended, events, content };`);
      expect(result.ended).toBe(frameEnds[what]);
      expect(result.events.filter((e) => e !== 'refused' && e !== 'load about:blank')).toEqual([]);
      expect(result.content).not.toContain('foreign');
      // A page that ran would have told the top page at once, or asked the shell for the
      // overlay before the top page's own request that settled() waits on.
      await program.settled();
      expect(await program.eval(`return window.__reached;`)).toEqual([]);
      expect(await overlayExists()).toBe(false);
    },
  );

  it('a page of the private origin reaches nothing on the network, by any kind of request', async () => {
    // Every attempt ends in an event: its own error, or the page's report that its rules refused
    // the address (what has no error event of its own: a background image, a beacon, a form).
    // An attempt that has not ended after a long while counts as undecided, and fails the case.
    const outcome = await program.eval<{ out: Record<string, string>; refused: string[]; href: string }>(`
      const url = ${JSON.stringify(base)};
      const out = {};
      const refused = [];
      const waiters = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        refused.push(e.effectiveDirective + ' ' + e.blockedURI);
        for (const w of waiters) w();
      });
      const reportFor = (path) => new Promise((r) => {
        const check = () => { if (refused.some((line) => line.endsWith(url + path))) r('refused'); };
        waiters.push(check);
        check();
      });
      const settle = (p) => Promise.race([p, new Promise((r) => setTimeout(() => r('undecided'), 20000))]);
      out.fetch = await settle(fetch(url + 'fetch').then(() => 'fetched', () => 'blocked'));
      out.xhr = await settle(new Promise((r) => {
        const x = new XMLHttpRequest();
        x.onload = () => r('loaded'); x.onerror = () => r('blocked');
        try { x.open('GET', url + 'xhr'); x.send(); } catch (e) { r('blocked'); }
      }));
      const element = (tag, attrs) => settle(new Promise((r) => {
        const el = document.createElement(tag);
        el.onload = () => r('loaded'); el.onerror = () => r('blocked');
        Object.assign(el, attrs);
        document.head.appendChild(el);
      }));
      out.image = await element('img', { src: url + 'img.png' });
      out.script = await element('script', { src: url + 'script.js' });
      out.style = await element('link', { rel: 'stylesheet', href: url + 'style.css' });
      out.websocket = await settle(new Promise((r) => {
        try { const ws = new WebSocket(url.replace('http', 'ws') + 'ws'); ws.onopen = () => r('open'); ws.onerror = () => r('blocked'); }
        catch (e) { r('blocked'); }
      }));
      out.eventSource = await settle(new Promise((r) => {
        try { const es = new EventSource(url + 'events'); es.onopen = () => r('open'); es.onerror = () => { es.close(); r('blocked'); }; }
        catch (e) { r('blocked'); }
      }));
      let queued = false;
      try { queued = navigator.sendBeacon(url + 'beacon', 'x'); } catch (e) {}
      out.beacon = queued ? await settle(reportFor('beacon')) : 'blocked';
      const styled = document.createElement('div');
      styled.style.backgroundImage = 'url(' + url + 'bg.png)';
      styled.style.width = styled.style.height = '10px';
      document.body.appendChild(styled);
      out.background = await settle(reportFor('bg.png'));
      styled.remove();
      out.form = await settle(new Promise((r) => {
        const form = document.createElement('form');
        form.action = url + 'form'; form.method = 'post'; form.target = '_self';
        document.body.appendChild(form);
        try { form.submit(); reportFor('form').then(r); } catch (e) { r('blocked'); }
      }));
      ${AFTER_NAVIGATION_DECIDED}
      return { out, refused, href: location.href };`);
    expect(outcome.out).toEqual({
      fetch: 'blocked',
      xhr: 'blocked',
      image: 'blocked',
      script: 'blocked',
      style: 'blocked',
      websocket: 'blocked',
      eventSource: 'blocked',
      beacon: 'refused',
      background: 'refused',
      form: 'refused',
    });
    expect(outcome.href).toBe('qorvane://app/index.html');
    expect(await program.eval(`return location.href;`)).toBe('qorvane://app/index.html');
  });

  it('made no request of its own since the case before, and still answers', async () => {
    expect(hits).toEqual([]);
    expect(await program.call('get_displays', {})).toMatchObject({ ok: true });
    expect(program.running).toBe(true);
  });
});
