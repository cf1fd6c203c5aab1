// The page's word of the run outside its picture, kept apart from the rest of the browser's half:
// the tab's title follows the run (vq_web_run, called by web_presenter.cpp at each change), and a
// time-up while the page is hidden raises a notification where the person has allowed the page
// to notify (the page's own control asks; nothing here ever asks). The next change of the run
// withdraws it, and so does the program's end (vq_web_run_end), which gives the tab its first
// title back.
//
// While the countdown screen shows (counting, stopped or timed up), the page holds a screen wake
// lock, so that a phone's screen stays on. The browser lets the lock go whenever the page is
// hidden, so it is asked for again each time the page is seen again; the program's end lets it
// go. Where the browser has no Wake Lock API, or refuses, the screen sleeps as it would.

mergeInto(LibraryManager.library, {
  $VQ_RUN: {
    notification: null,
    firstTitle: null,
    awake: false,   // the lock is wanted
    lock: null,     // the WakeLockSentinel held
    asking: false,  // a request is on its way
    seen: null,     // the visibilitychange listener, while the lock is wanted

    document: function() { return Module['canvas'].ownerDocument; },

    withdraw: function() {
      if (VQ_RUN.notification) VQ_RUN.notification.close();
      VQ_RUN.notification = null;
    },

    notify: function(summary, body) {
      const doc = VQ_RUN.document();
      const Notice = doc.defaultView.Notification;
      if (!doc.hidden || !Notice || Notice.permission !== 'granted') return;
      const icon = doc.querySelector('link[rel~="icon"]');
      try {
        VQ_RUN.notification = new Notice(summary, {body: body, icon: icon ? icon.href : undefined});
      } catch (e) {
        // A browser that notifies only through a service worker (Chrome on Android): none.
      }
    },

    askForLock: function() {
      const doc = VQ_RUN.document();
      const wakeLock = doc.defaultView.navigator.wakeLock;
      if (!VQ_RUN.awake || VQ_RUN.lock || VQ_RUN.asking || !wakeLock || doc.hidden) return;
      VQ_RUN.asking = true;
      const given = (lock) => {
        VQ_RUN.asking = false;
        if (!VQ_RUN.awake) {
          lock.release().catch(() => {});
          return;
        }
        VQ_RUN.lock = lock;
        lock.addEventListener('release', () => {
          if (VQ_RUN.lock === lock) VQ_RUN.lock = null;
        });
      };
      try {
        wakeLock.request('screen').then(given, () => {
          VQ_RUN.asking = false;
        });
      } catch (e) {
        VQ_RUN.asking = false;
      }
    },

    keepAwake: function(wanted) {
      if (wanted === VQ_RUN.awake) return;
      VQ_RUN.awake = wanted;
      const doc = VQ_RUN.document();
      if (wanted) {
        VQ_RUN.seen = () => VQ_RUN.askForLock();
        doc.addEventListener('visibilitychange', VQ_RUN.seen);
        VQ_RUN.askForLock();
        return;
      }
      doc.removeEventListener('visibilitychange', VQ_RUN.seen);
      VQ_RUN.seen = null;
      const lock = VQ_RUN.lock;
      VQ_RUN.lock = null;
      if (lock) lock.release().catch(() => {});
    },
  },

  // The run changed: the tab's title, the summary and body of a notification if there is one to
  // raise, and whether the countdown screen shows (nonzero), when the screen is kept on.
  vq_web_run__deps: ['$VQ_RUN'],
  vq_web_run: function(title, summary, body, countdown) {
    const doc = VQ_RUN.document();
    if (VQ_RUN.firstTitle === null) VQ_RUN.firstTitle = doc.title;
    doc.title = UTF8ToString(title);
    VQ_RUN.withdraw();
    const said = UTF8ToString(summary);
    if (said) VQ_RUN.notify(said, UTF8ToString(body));
    VQ_RUN.keepAwake(countdown !== 0);
  },

  vq_web_run_end__deps: ['$VQ_RUN'],
  vq_web_run_end: function() {
    VQ_RUN.withdraw();
    VQ_RUN.keepAwake(false);
    if (VQ_RUN.firstTitle !== null) VQ_RUN.document().title = VQ_RUN.firstTitle;
    VQ_RUN.firstTitle = null;
  },
});
