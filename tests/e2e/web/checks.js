// The tests' checks: each printed as it is made, the failures counted for the end, which says
// "NAME: N checks, M failed" as the shell tests' end does.
'use strict';

const path = require('path');

let checks = 0;
let failures = 0;

function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  ++checks;
  if (!ok) ++failures;
}

// Ends the process: 1 when a check failed; the screenshots are in work.
function finish(work) {
  const name = path.basename(process.argv[1], '.js');
  console.log(`${name}: ${checks} checks, ${failures} failed; screenshots in ${work}`);
  if (failures > 0) process.exit(1);
}

module.exports = {check, finish};
