// What the page's browser tests share: their options, their checks, the
// server they start and the end of a run.
import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The source tree.
export const source = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function argument(name, fallback) {
  const k = process.argv.indexOf(`--${name}`);
  return k > 0 ? process.argv[k + 1] : fallback;
}
export const program = resolve(argument('program', process.env.SHOWER_PROGRAM ?? ''));
export const browserPath = argument('browser', process.env.CHROMIUM ?? 'chromium');
export const screenshot = argument('screenshot', null);

let failures = 0;
export function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'}  ${what}`);
  if (!condition) failures++;
}
export function same(actual, expected, what) {
  const ok = JSON.stringify(actual) === JSON.stringify(expected);
  check(ok, what);
  if (!ok) {
    console.log(`      expected: ${JSON.stringify(expected)}`);
    console.log(`      actual:   ${JSON.stringify(actual)}`);
  }
}

// The server, on a port the system chooses; its address is on its first line.
export function startServer() {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(program, ['serve', '--host', '127.0.0.1', '--port', '0'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no address from the server: ${text}`)), 10000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) {
        clearTimeout(timer);
        resolvePromise({ child, url: m[1] });
      }
    });
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${text}`)));
  });
}

// Runs main and ends the process: status 1 when a check failed or main threw.
export function run(main) {
  main()
    .then(() => {
      if (failures > 0) {
        console.log(`${failures} check(s) failed`);
        process.exit(1);
      }
      console.log('all checks passed');
    })
    .catch((e) => {
      console.error(e);
      process.exit(1);
    });
}
