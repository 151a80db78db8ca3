// The audio page's players: one per <applet> of the page, each a sound
// NAME + number + ".gsm" loaded on first use, reachable as document[name]
// with the methods the page's script calls (play, stop, pause, resume, and
// setList, chooseAudio, playAudio on the list player). A 250 x 26 element
// becomes a row of buttons; a 1 x 1 one stays out of sight, its row's links
// drive it.
(function (root) {
  'use strict';
  var V = root.VesperPlayers;
  var core = V.core;
  var doc = root.document;

  // The methods of a list player. The page names one past its last sound
  // player; with nothing to list it must still not throw.
  function ListPlayer(baseParams) {
    this.list = [];
    this.chosen = '';
    this._params = baseParams || {};
    this._sound = null;
  }
  ListPlayer.prototype.setList = function (s) {
    this.list = String(s || '').split(/[,;|]/).filter(function (x) { return x; });
  };
  ListPlayer.prototype.chooseAudio = function (s) { this.chosen = String(s || ''); };
  ListPlayer.prototype.playAudio = function (s) {
    var file = V.sound.publishedSoundName(String(s || this.chosen || ''));
    if (this._sound) this._sound.stop();
    this._sound = file ? new V.sound.Sound(core.fileUrl(this._params, file), false) : null;
    if (this._sound) this._sound.play();
  };
  ['play', 'stop', 'pause', 'resume'].forEach(function (m) {
    ListPlayer.prototype[m] = function () { if (this._sound) this._sound[m](); };
  });

  // A sound player as the page's script sees it.
  function SoundPlayer(sound) {
    ListPlayer.call(this, {});
    this.sound = sound;
  }
  SoundPlayer.prototype = Object.create(ListPlayer.prototype);
  SoundPlayer.prototype.play = function () { this.sound.play(); };
  SoundPlayer.prototype.stop = function () { this.sound.stop(); };
  SoundPlayer.prototype.pause = function () { this.sound.pause(); };
  SoundPlayer.prototype.resume = function () { this.sound.resume(); };
  Object.defineProperty(SoundPlayer.prototype, 'state', { get: function () { return this.sound.state; } });
  Object.defineProperty(SoundPlayer.prototype, 'buffer', { get: function () { return this.sound.buffer; } });

  var STATE_TEXT = { stopped: 'Stopped', loading: 'Loading\u2026', playing: 'Playing', paused: 'Paused' };

  function addControls(box, sound, file) {
    box.style.cssText += ';display:flex;align-items:center;background:#fff';
    var toggle = core.button(box, 'play', 'Play ' + file, function () {
      if (sound.state === 'playing') sound.pause();
      else if (sound.state === 'paused') sound.resume();
      else sound.play();
    });
    core.button(box, 'stop', 'Stop ' + file, function () { sound.stop(); });
    var label = core.el('span', '', box);
    label.style.cssText = 'flex:1;margin-left:6px;overflow:hidden;white-space:nowrap;text-overflow:ellipsis';
    label.setAttribute('aria-live', 'polite');
    sound.onchange = function (state) {
      var playing = state === 'playing';
      core.setIcon(toggle, playing ? 'pause' : 'play', (playing ? 'Pause ' : 'Play ') + file);
      label.textContent = file + ' \u2013 ' + STATE_TEXT[state];
    };
    sound.onchange(sound.state);
  }

  var paramsOfPage = null; // the first player's, for the list player's files

  function create(applet, params) {
    var name = applet.getAttribute('name') || '';
    var hidden = (parseInt(applet.getAttribute('width'), 10) || 0) <= 1;
    var file = params.name || '';
    var sound = new V.sound.Sound(core.fileUrl(params, file), (params.repeat || '').toLowerCase() === 'y');
    var view = core.replaceApplet(applet, 'Sound ' + file);
    if (hidden) {
      view.box.style.display = 'none';
      view.box.removeAttribute('tabindex');
    } else {
      addControls(view.box, sound, file);
    }
    if (name) doc[name] = new SoundPlayer(sound);
    if (!paramsOfPage) paramsOfPage = params;
  }

  // Names the page's script calls list methods on ("document.vaudio2.setList")
  // get a list player when no element carries them.
  function afterAll() {
    var scripts = doc.getElementsByTagName('script');
    var pattern = /document\.([A-Za-z_$][\w$]*)\.(?:setList|chooseAudio|playAudio)\s*\(/g;
    for (var i = 0; i < scripts.length; i++) {
      var m;
      while ((m = pattern.exec(scripts[i].text)) !== null) {
        if (!(m[1] in doc)) doc[m[1]] = new ListPlayer(paramsOfPage);
      }
    }
  }

  core.register({ className: 'vaudio.class', create: create, afterAll: afterAll });
})(window);
