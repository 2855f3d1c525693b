'use strict';
// Starts the app without the driver (no automation), for what only the X
// server or the process itself can tell: windows, exit codes, arguments.
const { spawn } = require('node:child_process');

const { makeDataDir, removeHome, appEnv, waitUntil, alive, descendantsOf, BINARY } = require('./webdriver');

/**
 * @param {{shellArgs?: string, args?: string[], env?: object, home?: string}} options
 *   shellArgs: arguments as shell words (printf can give bytes that are not UTF-8)
 *   home: directories to reuse (fresh by default, removed by stop())
 */
function launch({ shellArgs, args = [], env = {}, home } = {}) {
  const ownsHome = !home;
  const dir = home || makeDataDir();
  const child = shellArgs === undefined
    ? spawn(BINARY, args, { env: appEnv(dir, env), stdio: ['ignore', 'ignore', 'pipe'] })
    : spawn('/bin/sh', ['-c', `exec "$0" ${shellArgs}`, BINARY], { env: appEnv(dir, env), stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal, stderr })));
  return {
    pid: child.pid,
    home: dir,
    exited,
    running: () => child.exitCode === null && child.signalCode === null,
    // Ends the app and its web processes, and removes a home it made.
    async stop() {
      const pids = [child.pid, ...descendantsOf(child.pid)];
      if (this.running()) child.kill('SIGTERM');
      await exited;
      await waitUntil(() => !pids.some(alive), 10000, 'the web processes to end').catch(() => {
        for (const pid of pids.filter(alive)) process.kill(pid, 'SIGKILL');
      });
      if (ownsHome) await removeHome(dir);
    },
  };
}

module.exports = { launch, waitUntil };
