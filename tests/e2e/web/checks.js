// The tests' checks: each printed as it is made, the failures counted for the end.
'use strict';

let failures = 0;

function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  if (!ok) ++failures;
}

// Ends the process: 1 when a check failed, with where the screenshots are.
function finish(work) {
  if (failures > 0) {
    console.log(`${failures} check(s) failed; screenshots in ${work}`);
    process.exit(1);
  }
  console.log(`all checks passed; screenshots in ${work}`);
}

module.exports = {check, finish};
