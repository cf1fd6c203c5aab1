// The tests' checks: each printed as it is made, the failures counted for the end, which says
// "NAME: N checks, M failed" as the shell tests' end does, whatever way the test ends.
'use strict';

const path = require('path');

let checks = 0;
let failures = 0;

function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  ++checks;
  if (!ok) ++failures;
}

// Runs the test's async main and ends the process with the summary: 1 when a check failed or
// main threw (its error counted as a failed check); the screenshots are in work.
async function run(main, work) {
  try {
    await main();
  } catch (e) {
    check('the test runs to its end', false, e && e.stack ? e.stack : String(e));
  }
  const name = path.basename(process.argv[1], '.js');
  console.log(`${name}: ${checks} checks, ${failures} failed; screenshots in ${work}`);
  process.exit(failures > 0 ? 1 : 0);
}

module.exports = {
  check,
  run
};
