// What the tests watch from inside the page, installed before the page's own scripts run.
'use strict';

// Records each tone the page's square wave plays, with its frequency and when it starts and stops
// (page milliseconds), by watching the Web Audio calls from the page's side of the browser;
// counts the timers the page sets; and records the key presses the page hears and the keys it
// asks the browser to leave to it (the Keyboard Lock API).
function watchThePage() {
  window.keyPresses = [];
  window.addEventListener(
      'keydown', (e) => window.keyPresses.push({key: e.key, code: e.code}), true);
  window.keysLocked = [];
  if (navigator.keyboard && navigator.keyboard.lock) {
    const lock = navigator.keyboard.lock.bind(navigator.keyboard);
    navigator.keyboard.lock = (keys) => {
      window.keysLocked.push(keys);
      return lock(keys);
    };
  }
  window.timersSet = 0;
  const setTimeout = window.setTimeout;
  window.setTimeout = function(...a) {
    ++window.timersSet;
    return setTimeout.apply(this, a);
  };
  window.heardTones = [];
  const createOscillator = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function() {
    const oscillator = createOscillator.call(this);
    const tone = {hz: null, start: null, end: null};
    const setValueAtTime = oscillator.frequency.setValueAtTime.bind(oscillator.frequency);
    oscillator.frequency.setValueAtTime = (hz, at) => {
      if (tone.hz === null) tone.hz = hz;
      return setValueAtTime(hz, at);
    };
    const start = oscillator.start.bind(oscillator), stop = oscillator.stop.bind(oscillator);
    oscillator.start = (...a) => {
      tone.start = performance.now();
      window.heardTones.push(tone);
      return start(...a);
    };
    oscillator.stop = (...a) => {
      tone.end = performance.now();
      return stop(...a);
    };
    return oscillator;
  };
}

module.exports = {watchThePage};
