// The panorama: the picture drawn at the applet's height, panned by dragging
// (mouse, pen, touch) and by the arrow keys, wrapping around. A picture that
// fits the width stays still. "Distortion" bends the view like a cylinder
// seen from inside: columns away from the middle are drawn taller, the more
// the larger the value (0 is flat).
//
// Hot spots are read per picture ("FILE-x0", "FILE-y0", "FILE-s0",
// "FILE-u0", "FILE-d0", then 1, 2 ... until one is missing) and follow their
// links: image (also "back") shows that picture, url opens in the one
// "target" frame of the page, urlpp opens a popup through the page's own
// remoteWindow, audio plays the sound, video opens the file.
(function (root) {
  'use strict';
  var V = root.VesperPlayers;
  var core = V.core;

  var STRIP = 4;          // [px] width of the columns drawn with one stretch
  var KEY_STEP = 24;      // [px] pan per arrow key press
  var DRAG_SLOP = 5;      // [px] movement that turns a press into a drag
  var SPOT_SIZE = 18;     // [px] diameter of a hot spot's marker
  var POPUP_WIDTH = 400;  // [px] popup size when the page gives none
  var POPUP_HEIGHT = 300;

  function hotspotsOf(params, file) {
    var spots = [];
    var key = file.toLowerCase() + '-';
    for (var k = 0; (key + 'x' + k) in params; k++) {
      spots.push({
        x: core.intParam(params, key + 'x' + k, 0),
        y: core.intParam(params, key + 'y' + k, 0),
        title: params[key + 's' + k] || '',
        link: params[key + 'u' + k] || '',
        distortion: parseFloat(params[key + 'd' + k])
      });
    }
    return spots;
  }

  // "urlpp:ADDR:W:H": W and H are taken from the right, ADDR may hold colons.
  // A project file keeps no popup size, so a reopened project writes 0:0;
  // such a popup gets a usable size instead of a window too small to see.
  function parsePopup(rest) {
    var parts = rest.split(':');
    var h = parts.length > 2 ? parseInt(parts.pop(), 10) : NaN;
    var w = parts.length > 1 ? parseInt(parts.pop(), 10) : NaN;
    return { url: parts.join(':'), width: w > 0 ? w : POPUP_WIDTH, height: h > 0 ? h : POPUP_HEIGHT };
  }

  function Panorama(view, params) {
    this.view = view;
    this.params = params;
    this.background = core.colour(params.adback, '#FFFFFF');
    this.firstFile = params.name || '';
    this.firstDistortion = Math.max(0, parseFloat(params.distortion) || 0);
    this.offset = 0;  // [px] drawn picture column at the view's left edge
    this.image = null;
    this.sound = null;
    var c = core.hiDpiCanvas(view.width, view.height, view.box);
    this.canvas = c.canvas;
    this.g = c.g;
    this.canvas.style.touchAction = 'pan-y';
    this.canvas.setAttribute('role', 'img');
    this.layer = core.el('div', 'vesper-hotspots', view.box);
    this.layer.style.cssText = 'position:absolute;left:0;top:0;right:0;bottom:0;pointer-events:none';
    this.bindInput();
  }

  Panorama.prototype.showImage = function (file, distortion) {
    var self = this;
    var img = new Image();
    img.onload = function () {
      self.image = img;
      self.file = file;
      self.distortion = distortion;
      self.spots = hotspotsOf(self.params, file);
      self.scale = self.view.height / img.naturalHeight;
      self.drawnWidth = img.naturalWidth * self.scale;
      self.offset = 0;
      self.canvas.setAttribute('aria-label', file);
      self.makeSpotButtons();
      self.render();
    };
    img.onerror = function () {
      var other = self.fallbackFile(file);
      if (other) self.showImage(other, distortion);
    };
    img.src = core.fileUrl(this.params, file);
  };

  // "name" is the image name plus an ending chosen by the first picture's
  // type, which need not be that picture's stored name ("Hall.JPG"); the
  // hot spots' keys name the stored pictures (as written, in their case), so
  // one of those is shown instead.
  Panorama.prototype.fallbackFile = function (failed) {
    this.tried = this.tried || {};
    this.tried[failed] = true;
    for (var i = 0; i < this.paramElements.length; i++) {
      var m = /^(.+)-x0$/.exec(this.paramElements[i].getAttribute('name') || '');
      if (m && !this.tried[m[1]]) return m[1];
    }
    return '';
  };

  Panorama.prototype.pannable = function () { return this.drawnWidth > this.view.width; };

  // The stretch of a column at x [px from the left], 1 in the middle.
  Panorama.prototype.stretchAt = function (x) {
    if (!this.distortion) return 1;
    var t = (x - this.view.width / 2) / (this.view.width / 2); // [-1..1]
    return 1 / Math.cos(t * Math.atan(this.distortion) * 0.5);
  };

  // Picture column u [px of the drawn picture] for view column x, or -1.
  Panorama.prototype.columnAt = function (x) {
    if (this.pannable()) {
      var u = (this.offset + x) % this.drawnWidth;
      return u < 0 ? u + this.drawnWidth : u;
    }
    var u2 = x - (this.view.width - this.drawnWidth) / 2;
    return u2 >= 0 && u2 < this.drawnWidth ? u2 : -1;
  };

  // View column of picture column u, or NaN when it is not in view.
  Panorama.prototype.viewXOf = function (u) {
    if (!this.pannable()) return u + (this.view.width - this.drawnWidth) / 2;
    var x = (u - this.offset) % this.drawnWidth;
    if (x < 0) x += this.drawnWidth;
    return x < this.view.width + SPOT_SIZE ? x : x - this.drawnWidth;
  };

  Panorama.prototype.render = function () {
    var g = this.g, w = this.view.width, h = this.view.height;
    g.fillStyle = this.background;
    g.fillRect(0, 0, w, h);
    if (!this.image) return;
    for (var x = 0; x < w; x += STRIP) {
      var u = this.columnAt(x);
      if (u < 0) continue;
      var s = this.stretchAt(x + STRIP / 2);
      var width = Math.min(STRIP, this.drawnWidth - u);
      g.drawImage(this.image, u / this.scale, 0, width / this.scale, this.image.naturalHeight,
                  x, (h - h * s) / 2, width + 0.5, h * s);
    }
    this.placeSpots();
  };

  Panorama.prototype.makeSpotButtons = function () {
    var self = this;
    this.layer.textContent = '';
    this.spotButtons = this.spots.map(function (spot) {
      var b = core.el('button', 'vesper-hotspot', self.layer);
      b.type = 'button';
      b.title = spot.title || spot.link;
      b.setAttribute('aria-label', b.title);
      b.style.cssText = 'position:absolute;width:' + SPOT_SIZE + 'px;height:' + SPOT_SIZE + 'px;' +
        'margin:-' + SPOT_SIZE / 2 + 'px 0 0 -' + SPOT_SIZE / 2 + 'px;padding:0;border-radius:50%;' +
        'border:2px solid #fff;background:rgba(220,40,40,.75);box-shadow:0 0 0 1px rgba(0,0,0,.5);' +
        'cursor:pointer;pointer-events:auto';
      b.addEventListener('click', function (e) {
        e.stopPropagation();
        if (!self.dragged) self.follow(spot);
      });
      return b;
    });
  };

  Panorama.prototype.placeSpots = function () {
    var h = this.view.height;
    for (var i = 0; i < this.spots.length; i++) {
      var x = this.viewXOf(this.spots[i].x * this.scale);
      var y = h / 2 + (this.spots[i].y * this.scale - h / 2) * this.stretchAt(x);
      var b = this.spotButtons[i];
      var visible = x > -SPOT_SIZE && x < this.view.width + SPOT_SIZE;
      b.style.display = visible ? '' : 'none';
      b.style.left = x + 'px';
      b.style.top = y + 'px';
    }
  };

  Panorama.prototype.panBy = function (dx) {
    if (!this.pannable()) return;
    this.offset = (this.offset + dx) % this.drawnWidth;
    this.render();
  };

  Panorama.prototype.follow = function (spot) {
    var m = /^([a-z]+):(.*)$/i.exec(spot.link);
    if (!m) return;
    var rest = m[2];
    var target = this.params.target || '_self';
    switch (m[1].toLowerCase()) {
    case 'image':
      var d = !isNaN(spot.distortion) ? spot.distortion
        : (rest.toLowerCase() === this.firstFile.toLowerCase() ? this.firstDistortion : this.distortion);
      this.showImage(rest, d);
      break;
    case 'url':
      root.open(rest, target);
      break;
    case 'urlpp':
      var p = parsePopup(rest);
      if (typeof root.remoteWindow === 'function') root.remoteWindow(p.url, p.width, p.height);
      else root.open(p.url, 'displayWindow', 'width=' + p.width + ',height=' + p.height);
      break;
    case 'audio':
      if (this.sound) this.sound.stop();
      this.sound = new V.sound.Sound(core.fileUrl(this.params, V.sound.publishedSoundName(rest)), false);
      this.sound.play();
      break;
    case 'video':
      root.open(core.fileUrl(this.params, rest), '_blank');
      break;
    }
  };

  Panorama.prototype.bindInput = function () {
    var self = this, box = this.view.box;
    var startX = 0, lastX = 0, pointer = null;
    box.addEventListener('pointerdown', function (e) {
      if (e.button !== 0 || pointer !== null) return;
      pointer = e.pointerId;
      startX = lastX = e.clientX;
      self.dragged = false;
    });
    box.addEventListener('pointermove', function (e) {
      if (e.pointerId !== pointer) return;
      if (!self.dragged && Math.abs(e.clientX - startX) > DRAG_SLOP) {
        self.dragged = true;
        box.setPointerCapture(pointer);
        box.style.cursor = 'grabbing';
      }
      if (!self.dragged) return;
      self.panBy(lastX - e.clientX); // from the press on: the slop counts too
      lastX = e.clientX;
    });
    var end = function (e) {
      if (e.pointerId !== pointer) return;
      pointer = null;
      box.style.cursor = '';
      // the click that ends a drag follows no hot spot
      root.setTimeout(function () { self.dragged = false; }, 0);
    };
    box.addEventListener('pointerup', end);
    box.addEventListener('pointercancel', end);
    box.addEventListener('keydown', function (e) {
      if (e.target !== box) return;
      if (e.key === 'ArrowRight') self.panBy(KEY_STEP);
      else if (e.key === 'ArrowLeft') self.panBy(-KEY_STEP);
      else return;
      e.preventDefault();
    });
  };

  function create(applet, params) {
    var paramElements = Array.prototype.slice.call(applet.getElementsByTagName('param'));
    var view = core.replaceApplet(applet, 'Panorama');
    view.box.style.cursor = 'grab';
    var panorama = new Panorama(view, params);
    panorama.paramElements = paramElements;
    view.box.vesperPanorama = panorama;
    if (core.isOn(params, 'audio') && params.entire_audio)
      new V.sound.Sound(core.fileUrl(params, params.entire_audio), true).play();
    panorama.render();
    panorama.showImage(panorama.firstFile, panorama.firstDistortion);
  }

  core.register({ className: 'vpanorama.class', create: create });
})(window);
