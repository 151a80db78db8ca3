// Pictures shown one at a time, each for its own time, looping: the common
// part of the slide show and the banner. Each picture links to its entry's
// address and carries its text as alternative text.
(function (root) {
  'use strict';
  var V = root.VesperPlayers = root.VesperPlayers || {};
  var core = V.core;

  var MIN_SECONDS = 1; // a time of 0 would spin; the jobs refuse unset times anyway

  // entries: [{src, seconds, text, url}]; area: the element the picture fills.
  function Slides(entries, area) {
    this.entries = entries;
    this.index = -1;
    this.playing = false;
    this.onshow = null;    // (index) after a picture is shown
    this.onplaying = null; // (playing) when play/pause changes
    this._timer = 0;
    this._link = core.el('a', 'vesper-link', area);
    this._link.style.cssText = 'display:block;width:100%;height:100%';
    this._img = core.el('img', '', this._link);
    this._img.decoding = 'async';
    this._preloaded = {};
  }

  Slides.prototype.preload = function (i) {
    var src = this.entries[i].src;
    if (!this._preloaded[src]) {
      this._preloaded[src] = new Image();
      this._preloaded[src].src = src;
    }
  };

  Slides.prototype.showPicture = function (i) {
    var n = this.entries.length;
    this.index = ((i % n) + n) % n;
    var entry = this.entries[this.index];
    this._img.src = entry.src;
    this._img.alt = entry.text || ('Picture ' + (this.index + 1));
    if (entry.url) {
      this._link.href = entry.url;
      this._link.title = entry.text || entry.url;
    } else {
      this._link.removeAttribute('href');
      this._link.removeAttribute('title');
    }
    this.preload((this.index + 1) % n);
    if (this.onshow) this.onshow(this.index);
    this._schedule();
  };

  Slides.prototype._schedule = function () {
    root.clearTimeout(this._timer);
    if (!this.playing || this.entries.length < 2) return;
    var self = this;
    var seconds = Math.max(MIN_SECONDS, this.entries[this.index].seconds || 0);
    this._timer = root.setTimeout(function () { self.nextSlide(); }, seconds * 1000);
  };

  Slides.prototype.nextSlide = function () { this.showPicture(this.index + 1); };
  Slides.prototype.previousSlide = function () { this.showPicture(this.index - 1); };

  Slides.prototype.setPlaying = function (on) {
    this.playing = !!on;
    this._schedule();
    if (this.onplaying) this.onplaying(this.playing);
  };

  // Starts at the first picture; readers who asked for less motion step by hand.
  Slides.prototype.start = function () {
    this.playing = !core.reducedMotion();
    this.showPicture(0);
    if (this.onplaying) this.onplaying(this.playing);
  };

  // Left and right step, space plays or pauses (the box has the focus).
  Slides.prototype.bindKeys = function (box) {
    var self = this;
    box.addEventListener('keydown', function (e) {
      if (e.target !== box) return;
      if (e.key === 'ArrowRight') self.nextSlide();
      else if (e.key === 'ArrowLeft') self.previousSlide();
      else if (e.key === ' ') self.setPlaying(!self.playing);
      else return;
      e.preventDefault();
    });
  };

  // One entry per numbered picture: NAME + (i + 1) + ending.
  function entriesOf(params, ending) {
    var count = Math.max(0, core.intParam(params, 'numtitle', 0));
    var name = params.image || '';
    var entries = [];
    for (var i = 0; i < count; i++) {
      entries.push({
        src: core.fileUrl(params, core.numberedFile(name, i, ending)),
        seconds: core.intParam(params, 'endtime' + i, 0),
        text: core.captionText(params['text' + i]),
        url: core.linkUrl(params['url' + i])
      });
    }
    return entries;
  }

  // "gnt"/"gif": GIF pictures; "jnt"/"jpg" or no type: JPEG.
  function pictureEnding(type) {
    return (type || '').charAt(0).toLowerCase() === 'g' ? '.gif' : '.jpg';
  }

  V.slides = { Slides: Slides, entriesOf: entriesOf, pictureEnding: pictureEnding };
})(window);
