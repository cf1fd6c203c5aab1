// The page's word of the run outside its picture, kept apart from the rest of the browser's half:
// the tab's title follows the run (vq_web_run, called by web_presenter.cpp at each change), and a
// time-up while the page is hidden raises a notification where the person has allowed the page
// to notify (the page's own control asks; nothing here ever asks). The next change of the run
// withdraws it, and so does the program's end (vq_web_run_end), which gives the tab its first
// title back.

mergeInto(LibraryManager.library, {
  $VQ_RUN: {
    notification: null,
    firstTitle: null,

    document: function() {
      return Module['canvas'].ownerDocument;
    },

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
  },

  vq_web_run__deps: ['$VQ_RUN'],
  vq_web_run: function(title, summary, body) {
    const doc = VQ_RUN.document();
    if (VQ_RUN.firstTitle === null) VQ_RUN.firstTitle = doc.title;
    doc.title = UTF8ToString(title);
    VQ_RUN.withdraw();
    const said = UTF8ToString(summary);
    if (said) VQ_RUN.notify(said, UTF8ToString(body));
  },

  vq_web_run_end__deps: ['$VQ_RUN'],
  vq_web_run_end: function() {
    VQ_RUN.withdraw();
    if (VQ_RUN.firstTitle !== null) VQ_RUN.document().title = VQ_RUN.firstTitle;
    VQ_RUN.firstTitle = null;
  },
});
