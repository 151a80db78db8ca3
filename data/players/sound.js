// Sounds of the page players: GSM files read with XMLHttpRequest, decoded by
// gsm.js and played through Web Audio. Each sound is an AudioBuffer at
// 8000 Hz, so the browser does the resampling to the device's rate.
//
// Browsers start audio only after the reader has touched the page; the
// context is created at once and resumed on the first click or key.
(function (root) {
  'use strict';
  var V = root.VesperPlayers = root.VesperPlayers || {};
  var context = null;
  var cache = {};   // url -> Promise of AudioBuffer (or null when unreadable)

  function audioContext() {
    if (context) return context;
    var Ctx = root.AudioContext || root.webkitAudioContext;
    if (!Ctx) return null;
    context = new Ctx();
    var wake = function () {
      if (context.state === 'suspended') context.resume();
    };
    root.addEventListener('pointerdown', wake, true);
    root.addEventListener('keydown', wake, true);
    return context;
  }

  // Bytes of `url`; over file:// a status of 0 with data is a success.
  function readBytes(url) {
    return new Promise(function (resolve) {
      var xhr = new XMLHttpRequest();
      xhr.open('GET', url);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        var ok = (xhr.status >= 200 && xhr.status < 300) || (xhr.status === 0 && xhr.response);
        resolve(ok ? xhr.response : null);
      };
      xhr.onerror = function () { resolve(null); };
      try {
        xhr.send();
      } catch (e) {
        resolve(null);
      }
    });
  }

  // Resolves to the decoded AudioBuffer, or null for a missing or bad file.
  function loadSound(url) {
    if (!cache[url]) {
      cache[url] = readBytes(url).then(function (bytes) {
        var ctx = audioContext();
        var samples = bytes && ctx ? V.gsm.decodeGsm(bytes) : null;
        if (!samples || samples.length === 0) return null;
        var buffer = ctx.createBuffer(1, samples.length, V.gsm.SAMPLE_RATE);
        buffer.getChannelData(0).set(V.gsm.toFloat(samples));
        return buffer;
      });
    }
    return cache[url];
  }

  // One sound with the controls the pages ask for. `state` is "stopped",
  // "loading", "playing" or "paused"; onchange(state) follows it.
  function Sound(url, loop) {
    this.url = url;
    this.loop = !!loop;
    this.state = 'stopped';
    this.buffer = null;
    this.onchange = null;
    this._source = null;
    this._startedAt = 0;  // context time at which offset 0 would have played
    this._offset = 0;     // seconds into the sound when paused
    this._wanted = null;  // what to do once loaded
  }

  Sound.prototype._set = function (state) {
    this.state = state;
    if (this.onchange) this.onchange(state);
  };

  Sound.prototype._startAt = function (offset) {
    var ctx = audioContext();
    var self = this;
    this._stopSource();
    var source = ctx.createBufferSource();
    source.buffer = this.buffer;
    source.loop = this.loop;
    source.connect(ctx.destination);
    source.onended = function () {
      if (self._source === source) {
        self._source = null;
        self._offset = 0;
        self._set('stopped');
      }
    };
    source.start(0, offset);
    this._source = source;
    this._startedAt = ctx.currentTime - offset;
    this._set('playing');
  };

  Sound.prototype._stopSource = function () {
    var source = this._source;
    this._source = null;
    if (source) {
      source.onended = null;
      try { source.stop(); } catch (e) { /* never started */ }
      source.disconnect();
    }
  };

  // Loads on first use, then does `then`.
  Sound.prototype._withBuffer = function (then) {
    var self = this;
    if (this.buffer) return then();
    this._wanted = then;
    if (this.state === 'loading') return;
    this._set('loading');
    loadSound(this.url).then(function (buffer) {
      self.buffer = buffer;
      var wanted = self._wanted;
      self._wanted = null;
      if (!buffer) return self._set('stopped');
      if (wanted) wanted();
    });
  };

  Sound.prototype.play = function () {
    var self = this;
    if (!audioContext()) return;
    this._withBuffer(function () { self._offset = 0; self._startAt(0); });
  };

  Sound.prototype.pause = function () {
    if (this.state === 'loading') { this._wanted = null; this._set('stopped'); return; }
    if (this.state !== 'playing') return;
    var elapsed = audioContext().currentTime - this._startedAt;
    var length = this.buffer.duration;
    this._offset = this.loop ? elapsed % length : Math.min(elapsed, length);
    this._stopSource();
    this._set('paused');
  };

  Sound.prototype.resume = function () {
    if (this.state === 'paused') this._startAt(this._offset);
  };

  Sound.prototype.stop = function () {
    this._wanted = null;
    this._stopSource();
    this._offset = 0;
    if (this.state !== 'stopped') this._set('stopped');
  };

  // A ".wav" named by the project is published converted.
  function publishedSoundName(file) { return file.replace(/\.wav$/i, '.gsm'); }

  V.sound = {
    audioContext: audioContext,
    loadSound: loadSound,
    Sound: Sound,
    publishedSoundName: publishedSoundName
  };
})(window);
