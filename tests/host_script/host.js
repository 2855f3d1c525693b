'use strict';
// Loads the page-facing host scripts of src/shell/script/ into a fresh window
// object whose fetch is a fake host: `answer(command, request)` gives the
// Response for each call; every call is recorded. `carried` is the JSON object
// text the host puts into core.js, as it does when it injects it.
const fs = require('node:fs');
const path = require('node:path');

const SCRIPT_DIR = path.join(__dirname, '..', '..', 'src', 'shell', 'script');
// core.js first: the services' scripts add their members to what it defines.
const SCRIPTS = ['core.js', ...fs.readdirSync(SCRIPT_DIR).filter((name) => name.endsWith('.js') && name !== 'core.js')];

function json(value, status = 200) {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
}

function bytes(data) {
  return new Response(data, { headers: { 'Content-Type': 'application/octet-stream' } });
}

// The host's refusal as it leaves the host.
function refusal(status, code, message) {
  return json({ code, message }, status);
}

const CARRIED_MARKER = '{/* carried answers */}';

function loadHost(answer, carried) {
  const calls = [];
  const fetch = async (url, init) => {
    const command = decodeURIComponent(String(url).replace(/^\/\.host\//, ''));
    const request = { url: String(url), command, method: init.method, type: init.headers['Content-Type'], body: init.body };
    calls.push(request);
    return answer(command, request);
  };
  const window = {};
  for (const name of SCRIPTS) {
    let source = fs.readFileSync(path.join(SCRIPT_DIR, name), 'utf8');
    if (carried !== undefined && name === 'core.js') {
      if (!source.includes(CARRIED_MARKER)) throw new Error('core.js holds no place for the carried answers');
      source = source.replace(CARRIED_MARKER, () => carried);
    }
    new Function('window', 'fetch', source)(window, fetch);
  }
  return { host: window.__HOST__, calls };
}

// The JSON arguments of a recorded call.
const argsOf = (call) => JSON.parse(call.body);

module.exports = { loadHost, json, bytes, refusal, argsOf };
