// The motion player: the frames NAME1 ... NAMEn (".gif" or ".jpg" by
// "itype") cycled on the advertisement colour, the background sound looped
// when "audio" is on.
//
// "cycle" carries no unit on the page; it is read as hundredths of a second
// per frame, so the default of 10 shows ten frames a second.
(function (root) {
  'use strict';
  var V = root.VesperPlayers;
  var core = V.core;

  var CYCLE_UNIT_MS = 10;
  var MIN_FRAME_MS = 20;

  function framesOf(params) {
    var count = Math.max(0, core.intParam(params, 'allpicnum', 0));
    var ending = (params.itype || '').toLowerCase() === 'gif' ? '.gif' : '.jpg';
    var frames = [];
    for (var i = 0; i < count; i++)
      frames.push(core.fileUrl(params, core.numberedFile(params.name || '', i, ending)));
    return frames;
  }

  function create(applet, params) {
    var view = core.replaceApplet(applet, 'Animation');
    var box = view.box;
    box.style.background = core.colour(params.adback, '#FFFFFF');
    var frames = framesOf(params);
    if (frames.length === 0) return;
    // Every frame is held decoded so that cycling never waits on the network.
    var images = frames.map(function (src, i) {
      var img = core.el('img', '', null);
      img.src = src;
      img.alt = 'Frame ' + (i + 1);
      return img;
    });
    var shown = core.el('img', '', box);
    shown.alt = 'Animation';
    var frameMs = Math.max(MIN_FRAME_MS, core.intParam(params, 'cycle', 10) * CYCLE_UNIT_MS);
    var index = 0;
    var timer = 0;
    var playing = false;

    function showFrame(i) {
      index = (i + frames.length) % frames.length;
      shown.src = images[index].src;
      box.setAttribute('data-index', String(index));
    }
    function setPlaying(on) {
      playing = on;
      root.clearInterval(timer);
      if (on && frames.length > 1)
        timer = root.setInterval(function () { showFrame(index + 1); }, frameMs);
      box.setAttribute('aria-label', on ? 'Animation, playing' : 'Animation, paused');
    }

    // Click, Enter or space pause and play; arrows step while paused.
    box.addEventListener('click', function () { setPlaying(!playing); });
    box.addEventListener('keydown', function (e) {
      if (e.key === ' ' || e.key === 'Enter') setPlaying(!playing);
      else if (e.key === 'ArrowRight') showFrame(index + 1);
      else if (e.key === 'ArrowLeft') showFrame(index - 1);
      else return;
      e.preventDefault();
    });

    if (core.isOn(params, 'audio') && params.entire_audio)
      new V.sound.Sound(core.fileUrl(params, params.entire_audio), true).play();
    showFrame(0);
    setPlaying(!core.reducedMotion());
  }

  core.register({ className: 'vmotion.class', create: create });
})(window);
