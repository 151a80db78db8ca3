// The banner: pictures in turn for their times, each linking to its entry's
// address, on the advertisement colour (white when the page gives none).
(function (root) {
  'use strict';
  var V = root.VesperPlayers;
  var core = V.core;

  function create(applet, params) {
    var view = core.replaceApplet(applet, 'Banner');
    view.box.style.background = core.colour(params.adback, '#FFFFFF');
    var entries = V.slides.entriesOf(params, V.slides.pictureEnding(params.type));
    if (entries.length === 0) return;
    var slides = new V.slides.Slides(entries, view.box);
    slides.onshow = function (i) { view.box.setAttribute('data-index', String(i)); };
    slides.bindKeys(view.box);
    slides.start();
  }

  core.register({ className: 'vbanner.class', create: create });
})(window);
