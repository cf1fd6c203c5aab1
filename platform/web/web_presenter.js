// The browser's half of the web presenter: the canvas, the keys, the speaker as Web Audio and the
// wait on the browser's event loop. The program's half (web_presenter.cpp) calls these functions;
// the page passes in Module.canvas, Module.typing (an invisible text area), Module.screenText
// and Module.said (for screen readers: the whole screen in words, inside the canvas where it
// costs no layout as it changes, and a polite live region for what changed), Module.onProgramEnd
// and, where the page wants it kept clear, Module.beside: a control of the page in a corner, which
// the picture then leaves room for while it shows.
//
// The keys are queued here as the browser gives them and mapped to the PC's codes by the program.
// Keys the browser keeps for itself are left to it and never queued; every other key press is
// taken from the browser (no scrolling, no focus moves) and queued. A tap or a click on the
// picture is a press of Space. What a phone's own keyboard types into the text area (words,
// compositions, corrections) is queued as text, each change as the Backspaces and characters
// that turn what it held into what it holds.

mergeInto(LibraryManager.library, {
  $VQ: {
    canvas: null,
    context: null,
    picture: null,  // the ImageData over the program's 640 x 480 pixels
    keys: [],
    wake: null,  // ends the wait in progress
    listeners: [],
    audio: null,
    oscillator: null,
    programHz: 0,
    bellTimer: 0,
    suspendTimer: 0,
    repaint: true,  // the whole picture is wanted again (shown again, resized)
    screenText: null,
    said: null,
    typing: null,       // the text area a phone types into, focused while the program reads a line
    typed: [],          // the characters the text area held after its last change
    lastPointer: '',    // the pointerType of the last press on the picture
    beside: null,       // the page's control the picture keeps clear of
    besideWatch: null,  // follows its size, which is none once it is hidden

    // The bits vq_web_next_key returns, as web_presenter.cpp reads them: each modifier by the
    // field of a queued press that holds it, then what the press is.
    keyFlags: {
      modifiers: {shift: 1, ctrl: 2, alt: 4, altGraph: 8, numLock: 16},
      pressed: 32,
      typed: 64,  // the press is typed text, in its key
    },

    // The browser's own keys: reload, its full screen, its developer tools, closing and opening
    // tabs and windows, zoom, and the system's Cmd or Windows key. The page cannot take most of
    // them, so the program never sees any.
    browserKeeps: function(e) {
      if (e.metaKey) return true;
      if (e.code === 'F5' || e.code === 'F11' || e.code === 'F12') return true;
      if (e.ctrlKey && e.shiftKey &&
          ['KeyI', 'KeyJ', 'KeyC', 'KeyN', 'KeyT', 'KeyW', 'Tab'].includes(e.code)) {
        return true;
      }
      if (e.ctrlKey && !e.altKey && [
            'KeyR', 'KeyW', 'KeyT', 'KeyN', 'KeyL', 'KeyQ', 'Tab', 'PageUp', 'PageDown', 'Equal',
            'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract'
          ].includes(e.code)) {
        return true;
      }
      return false;
    },

    fullscreenToggle: function(
        e) { return (e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey && !e.ctrlKey; },

    toggleFullscreen: function() {
      const doc = VQ.canvas.ownerDocument;
      if (doc.fullscreenElement) {
        doc.exitFullscreen().catch(() => {});
      } else if (doc.documentElement.requestFullscreen) {
        doc.documentElement.requestFullscreen().catch(() => {});
      }
    },

    // While in full screen, ESC goes to the program where the browser lets a page take it; the
    // browser then leaves full screen when ESC is held.
    lockEscape: function() {
      const keyboard = navigator.keyboard;
      if (!keyboard || !keyboard.lock) return;
      if (VQ.canvas.ownerDocument.fullscreenElement) {
        keyboard.lock(['Escape']).catch(() => {});
      } else {
        keyboard.unlock();
      }
    },

    queueNamedKey: function(code, key = code) {
      VQ.keys.push({
        code: code,
        key: key,
        shift: false,
        ctrl: false,
        alt: false,
        altGraph: false,
        numLock: false
      });
    },

    queueText: function(text) {
      for (const c of text) VQ.keys.push({text: c});
    },

    // A tap or click on the picture: at a key wait it is a key, Space, which at a yes or no
    // question means no; while the program reads a line it brings the phone's keyboard back. The
    // second click of a mouse's double click is not a key: the double click is full screen.
    tapped: function(e) {
      VQ.startAudio();
      const pointer = e.pointerType || VQ.lastPointer;
      if (pointer === 'mouse' && e.detail > 1) return;
      if (!VQ.typing.hidden) {
        VQ.typing.focus({preventScroll: true});
        return;
      }
      VQ.queueNamedKey('Space', ' ');
      VQ.wakeUp();
    },

    // A press that a phone's own keyboard sends while its text goes to the text area: an
    // unidentified key, a composition, or a key with no place on a keyboard. Its text arrives
    // as the text area's input.
    typedOnScreen: function(e) {
      return e.target === VQ.typing &&
          (e.isComposing || e.keyCode === 229 || e.key === 'Unidentified' || e.key === 'Process' ||
           e.code === '');
    },

    // The text area's change since the last one, as Backspaces over what went and the characters
    // that came; a line break is Enter, and ends what the text area holds.
    typedInto: function() {
      const now = Array.from(VQ.typing.value);
      const before = VQ.typed;
      let same = 0;
      while (same < before.length && same < now.length && before[same] === now[same]) ++same;
      for (let i = same; i < before.length; ++i) VQ.queueNamedKey('Backspace');
      for (const c of now.slice(same)) {
        if (c === '\n' || c === '\r') {
          VQ.queueNamedKey('Enter');
        } else {
          VQ.queueText(c);
        }
      }
      VQ.typed = now;
      if (now.includes('\n') || now.includes('\r')) VQ.clearTyping();
      VQ.wakeUp();
    },

    // Puts text's lines ('\n' after each) into element, a div each. Only the lines that changed
    // are touched: while a run counts, that is the readout alone, once a second.
    showLines: function(element, text) {
      const lines = text.split('\n');
      lines.pop();
      while (element.children.length > lines.length) element.lastChild.remove();
      lines.forEach((line, i) => {
        let div = element.children[i];
        if (!div) div = element.appendChild(element.ownerDocument.createElement('div'));
        if (div.textContent !== line) div.textContent = line;
      });
    },

    // Has the live region say text's lines, in new elements, so that a screen reader says them
    // even when they are the words it said last.
    say: function(text) {
      VQ.said.replaceChildren();
      VQ.showLines(VQ.said, text);
    },

    clearTyping: function() {
      VQ.typing.value = '';
      VQ.typed = [];
    },

    wakeUp: function() {
      if (VQ.wake) VQ.wake();
    },

    // The room the picture may take: the page, or while the control beside it shows, the page
    // less the strip down its side or across its foot that the control stands in, whichever
    // leaves the larger picture; the control keeps the gap to the picture that it keeps to the
    // page's edge.
    room: function(view) {
      const page = {width: view.innerWidth, height: view.innerHeight, right: 0, bottom: 0};
      const control = VQ.beside;
      if (!control || control.hidden) return page;
      const box = control.getBoundingClientRect();
      const strip = {
        width: page.width - box.left + page.width - box.right,
        height: page.height - box.top + page.height - box.bottom
      };
      const beside =
          {width: page.width - strip.width, height: page.height, right: strip.width, bottom: 0};
      const above =
          {width: page.width, height: page.height - strip.height, right: 0, bottom: strip.height};
      const fit = (r) => Math.min(r.width / 640, r.height / 480);
      return fit(beside) >= fit(above) ? beside : above;
    },

    // The largest whole scale of the picture in device pixels that fits its room, so each PC
    // pixel is a square block of screen pixels, as long as it fills at least wholeFill of the
    // room's width or height; else the picture fills the room at the scale that fits.
    wholeFill: 0.9,
    place: function() {
      const view = VQ.canvas.ownerDocument.defaultView;
      const ratio = view.devicePixelRatio || 1;
      const room = VQ.room(view);
      const fit = Math.max(0, Math.min(room.width * ratio / 640, room.height * ratio / 480));
      const whole = Math.floor(fit);
      const scale = whole >= 1 && whole >= VQ.wholeFill * fit ? whole : fit;
      VQ.canvas.style.width = (640 * scale / ratio) + 'px';
      VQ.canvas.style.height = (480 * scale / ratio) + 'px';
      // The page centres the picture; the margins move it to the middle of its room.
      VQ.canvas.style.marginRight = room.right + 'px';
      VQ.canvas.style.marginBottom = room.bottom + 'px';
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      VQ.listeners.push([target, type, handler]);
    },

    startAudio: function() {
      if (VQ.audio) return;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        VQ.audio = new Context();
      } catch (e) {
        return;
      }
      VQ.setTone(VQ.programHz);
    },

    // The speaker at hz, 0 silent. The square wave runs only while it sounds, and the audio
    // output is let go after a while of silence, so a quiet page costs the machine nothing.
    setTone: function(hz) {
      const audio = VQ.audio;
      if (!audio) return;
      clearTimeout(VQ.suspendTimer);
      if (hz > 0) {
        if (audio.state === 'suspended') audio.resume().catch(() => {});
        if (!VQ.oscillator) {
          const gain = audio.createGain();
          gain.gain.value = 0.15;
          gain.connect(audio.destination);
          VQ.oscillator = audio.createOscillator();
          VQ.oscillator.type = 'square';
          VQ.oscillator.connect(gain);
          VQ.oscillator.frequency.setValueAtTime(hz, audio.currentTime);
          VQ.oscillator.start();
        } else {
          VQ.oscillator.frequency.setValueAtTime(hz, audio.currentTime);
        }
        return;
      }
      if (VQ.oscillator) {
        VQ.oscillator.stop();
        VQ.oscillator.disconnect();
        VQ.oscillator = null;
      }
      VQ.suspendTimer = setTimeout(() => {
        if (VQ.audio && !VQ.oscillator) VQ.audio.suspend().catch(() => {});
      }, 2000);
    },

    stop: function() {
      clearTimeout(VQ.bellTimer);
      VQ.bellTimer = 0;
      VQ.setTone(0);
      clearTimeout(VQ.suspendTimer);
      if (VQ.audio) VQ.audio.close().catch(() => {});
      VQ.audio = null;
      for (const heard of VQ.listeners) heard[0].removeEventListener(heard[1], heard[2]);
      VQ.listeners = [];
      if (VQ.besideWatch) VQ.besideWatch.disconnect();
      VQ.besideWatch = null;
      VQ.keys = [];
      VQ.typing.blur();
      VQ.typing.hidden = true;
      VQ.clearTyping();
      VQ.showLines(VQ.screenText, '');
      VQ.say('');
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    },
  },

  vq_web_open__deps: ['$VQ'],
  vq_web_open: function() {
    VQ.canvas = Module['canvas'];
    VQ.context = VQ.canvas.getContext('2d', {alpha: false});
    VQ.typing = Module['typing'];
    VQ.screenText = Module['screenText'];
    VQ.said = Module['said'];
    VQ.beside = Module['beside'] || null;
    VQ.typing.hidden = true;
    VQ.clearTyping();
    const doc = VQ.canvas.ownerDocument;
    const view = doc.defaultView;
    VQ.listen(view, 'keydown', (e) => {
      if (VQ.browserKeeps(e)) return;
      const onScreen = VQ.typedOnScreen(e);
      // A phone's keyboard may give Enter and Backspace no place; they are still those keys. A
      // Backspace that deletes from the text area arrives as its input instead.
      const named = e.key === 'Enter' || (e.key === 'Backspace' && VQ.typed.length === 0);
      if (onScreen && named && !e.isComposing) {
        e.preventDefault();
        VQ.queueNamedKey(e.key);
        VQ.clearTyping();
        VQ.wakeUp();
        return;
      }
      if (onScreen) return;
      e.preventDefault();
      if (e.target === VQ.typing && e.key === 'Enter') VQ.clearTyping();
      VQ.startAudio();
      if (VQ.fullscreenToggle(e)) {
        if (!e.repeat) VQ.toggleFullscreen();
        return;
      }
      VQ.keys.push({
        code: e.code,
        key: e.key,
        shift: e.shiftKey,
        ctrl: e.ctrlKey,
        alt: e.altKey,
        altGraph: e.getModifierState ? e.getModifierState('AltGraph') : false,
        numLock: e.getModifierState ? e.getModifierState('NumLock') : false,
      });
      VQ.wakeUp();
    });
    VQ.listen(view, 'mousedown', () => VQ.startAudio());
    VQ.listen(VQ.canvas, 'pointerdown', (e) => {
      VQ.lastPointer = e.pointerType;
    });
    VQ.listen(VQ.canvas, 'click', (e) => VQ.tapped(e));
    VQ.listen(doc, 'dblclick', (e) => {
      if ((e.pointerType || VQ.lastPointer) === 'mouse') VQ.toggleFullscreen();
    });
    VQ.listen(doc, 'fullscreenchange', () => VQ.lockEscape());
    VQ.listen(VQ.typing, 'input', () => VQ.typedInto());
    VQ.listen(view, 'resize', () => {
      VQ.place();
      VQ.wakeUp();
    });
    VQ.listen(doc, 'visibilitychange', () => {
      if (!doc.hidden) VQ.repaint = true;
      VQ.wakeUp();
    });
    if (VQ.beside && view.ResizeObserver) {
      VQ.besideWatch = new view.ResizeObserver(() => VQ.place());
      VQ.besideWatch.observe(VQ.beside);
    }
    VQ.place();
  },

  // Whether the page is hidden, when drawing and blinking would be for nobody.
  vq_web_hidden__deps: ['$VQ'],
  vq_web_hidden: function() { return VQ.canvas.ownerDocument.hidden ? 1 : 0; },

  // Whether the whole picture must be shown again; asking clears it.
  vq_web_take_repaint__deps: ['$VQ'],
  vq_web_take_repaint: function() {
    const wanted = VQ.repaint;
    VQ.repaint = false;
    return wanted ? 1 : 0;
  },

  // Shows the box (x, y, width, height) of the 640 x 480 RGBA pixels at address pixels.
  vq_web_show__deps: ['$VQ'],
  vq_web_show: function(pixels, x, y, width, height) {
    if (!VQ.picture || VQ.picture.data.buffer !== HEAPU8.buffer ||
        VQ.picture.data.byteOffset !== pixels) {
      VQ.picture =
          new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), 640, 480);
    }
    VQ.context.putImageData(VQ.picture, 0, 0, x, y, width, height);
  },

  // Takes the oldest key press into the buffers (UTF-8, zero-terminated): its code and key. Returns
  // VQ.keyFlags.pressed with the flags of the modifiers held, or 0 when none waits. A typed
  // character comes as pressed and typed, with the character in key.
  vq_web_next_key__deps: ['$VQ'],
  vq_web_next_key: function(code, code_size, key, key_size) {
    const press = VQ.keys.shift();
    if (!press) return 0;
    const flags = VQ.keyFlags;
    if (press.text !== undefined) {
      stringToUTF8('', code, code_size);
      stringToUTF8(press.text, key, key_size);
      return flags.pressed | flags.typed;
    }
    stringToUTF8(press.code, code, code_size);
    stringToUTF8(press.key, key, key_size);
    let held = flags.pressed;
    for (const [field, flag] of Object.entries(flags.modifiers)) {
      if (press[field]) held |= flag;
    }
    return held;
  },

  // Whether the program reads a line or an answer: the text area then has the focus, so that a
  // phone shows its keyboard; else it is put away with whatever it held.
  vq_web_typing__deps: ['$VQ'],
  vq_web_typing: function(wanted) {
    VQ.clearTyping();
    VQ.typing.hidden = !wanted;
    if (wanted) {
      VQ.typing.focus({preventScroll: true});
    } else {
      VQ.typing.blur();
    }
  },

  // The screen in words (UTF-8, a line per '\n'): the whole of it, and what to say of it now,
  // if anything.
  vq_web_read__deps: ['$VQ'],
  vq_web_read: function(whole, to_say) {
    VQ.showLines(VQ.screenText, UTF8ToString(whole));
    const said = UTF8ToString(to_say);
    if (said) VQ.say(said);
  },

  // Lets the browser run until a key press, a change the picture must follow, or timeout_ms
  // (negative: no timeout).
  vq_web_wait__deps: ['$VQ'],
  vq_web_wait: function(timeout_ms) {
    return Asyncify.handleSleep((wakeUp) => {
      let timer = 0;
      VQ.wake = () => {
        VQ.wake = null;
        clearTimeout(timer);
        // The program goes on from its wait here, and its end unwinds to here as ExitStatus.
        try {
          wakeUp();
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;
        }
      };
      if (timeout_ms >= 0) timer = setTimeout(VQ.wake, timeout_ms);
    });
  },

  vq_web_tone__deps: ['$VQ'],
  vq_web_tone: function(hz) {
    VQ.programHz = hz;
    if (!VQ.bellTimer) VQ.setTone(hz);
  },

  // Code 7 on the console: a short beep, then the speaker goes back to what the program asked.
  vq_web_bell__deps: ['$VQ'],
  vq_web_bell: function(hz, length_ms) {
    if (!VQ.audio) return;
    clearTimeout(VQ.bellTimer);
    VQ.setTone(hz);
    VQ.bellTimer = setTimeout(() => {
      VQ.bellTimer = 0;
      VQ.setTone(VQ.programHz);
    }, length_ms);
  },

  // The program has ended: silence, let go of the page, and tell the page.
  vq_web_finish__deps: ['$VQ'],
  vq_web_finish: function(code) {
    VQ.stop();
    if (Module['onProgramEnd']) Module['onProgramEnd'](code);
  },
});
