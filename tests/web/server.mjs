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
// default); resolves to { url, close }.
export function servePage(root, port = 0) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    if (path.includes('..')) {
      response.writeHead(403).end();
      return;
    }
    const file = path === '/' ? 'zirkovan.html' : path;
    try {
      const body = await readFile(join(root, file));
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
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Run directly, serves a build folder for playing in a local browser:
//   node tests/web/server.mjs build/web 8000
if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] ?? 'build/web';
  const { url } = await servePage(root, Number(process.argv[3] ?? 8000));
  console.log(`Serving ${root} at ${url} (Ctrl+C stops)`);
}
