// A tiny static file server for the built page, on the loopback address only.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of `root` on 127.0.0.1 at the given port (a free one by
// default), under the folder `prefix` of the site; resolves to
// { url, close, rewrite }. rewrite(name, edit) serves the file `name` as
// edit(text) makes it from then on (a new version of it, say).
export function servePage(root, port = 0, prefix = '/') {
  const edits = new Map();
  const server = createServer(async (request, response) => {
    const whole = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    if (whole.includes('..') || !whole.startsWith(prefix)) {
      response.writeHead(whole.includes('..') ? 403 : 404).end();
      return;
    }
    const path = whole.slice(prefix.length - 1);
    const file = path === '/' ? 'zirkovan.html' : path;
    try {
      let body = await readFile(join(root, file));
      const edit = edits.get(file.replace(/^\//, ''));
      if (edit) body = edit(body.toString());
      response.writeHead(200, {
        'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}${prefix}`,
        port: server.address().port,
        // Kept-alive connections too: closed, the site is gone.
        close: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections();
          }),
        rewrite: (name, edit) => edits.set(name, edit),
      });
    });
  });
}

// Run directly, serves a build folder for playing in a local browser:
//   node tests/frontends/browser/server.mjs build/web 8000
if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] ?? 'build/web';
  const { url } = await servePage(root, Number(process.argv[3] ?? 8000));
  console.log(`Serving ${root} at ${url} (Ctrl+C stops)`);
}
