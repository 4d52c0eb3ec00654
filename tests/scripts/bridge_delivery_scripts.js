// Runs the bridge's delivery scripts in a JavaScript engine with a stub window, and checks that each
// event's detail arrives exactly as the native side meant it and that no script ran anything else.
// Usage: node bridge_delivery_scripts.js <path of the bridge_delivery_scripts program>
'use strict';

const { execFileSync } = require('child_process');
const vm = require('vm');

const expected = {
  apostrophe: "it's",
  backslash: 'C:\\Users\\me\\',
  lineFeed: 'one\ntwo',
  carriageReturn: 'one\rtwo\r\n',
  lineSeparator: 'a\u2028b',
  paragraphSeparator: 'a\u2029b',
  escapedApostrophe: "\\'",
  injection: "'); alert(1); ('",
  injectionWithBackslash: "\\'); alert(2); //",
  scriptTag: '</script><script>alert(3)</script>',
  everything: '\'\\\n\r\u2028\u2029"\t\u0001\u00e9\u{1F600} \\u2028',
};

const output = execFileSync(process.argv[2], { encoding: 'utf8' });
// Only a line feed ends a script: a raw U+2028 would be a fault of the escaping, not a line end.
const scripts = output.split('\n').filter((line) => line.length > 0);

const received = [];
const alerts = [];
const context = vm.createContext({
  JSON,
  alert: (x) => alerts.push(x),
  CustomEvent: class {
    constructor(type, init) {
      this.type = type;
      this.detail = init.detail;
    }
  },
});
context.window = { dispatchEvent: (event) => received.push(event) };

const failures = [];
scripts.forEach((script, index) => {
  // Engines before ES2019 end a string literal at these, so they must never appear raw.
  if (/[\u2028\u2029]/.test(script)) failures.push(`script ${index} holds a raw line or paragraph separator`);
  try {
    vm.runInContext(script, context);
  } catch (error) {
    failures.push(`script ${index} threw ${error}: ${script}`);
  }
});

const seen = { 'qvt:event': new Set(), 'qvt:response': new Set() };
for (const event of received) {
  let payload;
  if (event.type === 'qvt:event') {
    if (event.detail.type !== 'escape.check') failures.push(`unexpected event ${JSON.stringify(event.detail)}`);
    payload = event.detail.payload;
  } else if (event.type === 'qvt:response') {
    if (event.detail.ok !== true) failures.push(`failed response ${JSON.stringify(event.detail)}`);
    if (event.detail.id !== event.detail.result.name) failures.push(`id mismatch ${JSON.stringify(event.detail)}`);
    payload = event.detail.result;
  } else {
    failures.push(`unexpected event name ${event.type}`);
    continue;
  }
  const want = expected[payload.name];
  if (want === undefined) {
    failures.push(`unknown case ${payload.name}`);
  } else if (payload.text !== want) {
    failures.push(`${event.type} ${payload.name}: got ${JSON.stringify(payload.text)}, want ${JSON.stringify(want)}`);
  }
  seen[event.type].add(payload.name);
}

for (const name of Object.keys(expected)) {
  for (const type of Object.keys(seen)) {
    if (!seen[type].has(name)) failures.push(`${type} for ${name} never arrived`);
  }
}
if (alerts.length > 0) failures.push(`injected code ran: alert(${alerts.join(', ')})`);
if (scripts.length !== 2 * Object.keys(expected).length) failures.push(`${scripts.length} scripts`);

if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log(`${received.length} deliveries arrived unchanged`);
