// The slide show: pictures one after another for their display times, the
// entry's text in the text colour on the background colour below the picture
// ("gnt"/"jnt" types), the VCR buttons when "vcr" is on, and the entries'
// sounds (NAME + number + ".gsm") when "audio" is on. It loops.
(function (root) {
  'use strict';
  var V = root.VesperPlayers;
  var core = V.core;

  var TEXT_BAND = 25; // the page writer adds 25 pixels for the text
  var VCR_WIDTH = 96; // [px] three buttons and their gaps

  function addVcr(slides, parent) {
    var bar = core.el('div', 'vesper-vcr', parent);
    bar.style.cssText = 'position:absolute;right:2px;bottom:1px;display:flex';
    core.button(bar, 'previous', 'Previous picture', function () { slides.previousSlide(); });
    var play = core.button(bar, 'play', 'Play', function () { slides.setPlaying(!slides.playing); });
    core.button(bar, 'next', 'Next picture', function () { slides.nextSlide(); });
    return function (playing) {
      core.setIcon(play, playing ? 'pause' : 'play', playing ? 'Pause' : 'Play');
    };
  }

  // Entry i's sound plays while its picture shows; a missing file is silence.
  function entrySounds(params, count) {
    var sounds = [];
    for (var i = 0; i < count; i++)
      sounds.push(new V.sound.Sound(core.fileUrl(params, core.numberedFile(params.image || '', i, '.gsm')), false));
    var current = null;
    return function (i) {
      if (current) current.stop();
      current = sounds[i];
      current.play();
    };
  }

  function create(applet, params) {
    var view = core.replaceApplet(applet, 'Slide show');
    var box = view.box;
    var withText = (params.type || '').charAt(1).toLowerCase() === 'n';
    var background = core.colour(params.background, '#000000');
    box.style.background = background;

    var area = core.el('div', 'vesper-picture', box);
    area.style.height = (withText ? Math.max(0, view.height - TEXT_BAND) : view.height) + 'px';
    var band = null;
    var caption = null;
    if (withText) {
      band = core.el('div', 'vesper-caption', box);
      band.style.cssText = 'height:' + TEXT_BAND + 'px;line-height:' + TEXT_BAND + 'px;padding:0 6px;' +
        'white-space:nowrap;overflow:hidden;text-overflow:ellipsis;color:' +
        core.colour(params.color, '#FFFFFF') + ';background:' + background;
      caption = core.el('span', '', band);
      caption.setAttribute('aria-live', 'polite');
    }

    var entries = V.slides.entriesOf(params, V.slides.pictureEnding(params.type));
    if (entries.length === 0) return;
    var slides = new V.slides.Slides(entries, area);
    var playSound = core.isOn(params, 'audio') ? entrySounds(params, entries.length) : null;
    if (core.isOn(params, 'audio') && params.entire_audio) {
      var background_ = new V.sound.Sound(core.fileUrl(params, params.entire_audio), true);
      background_.play();
    }
    slides.onshow = function (i) {
      box.setAttribute('data-index', String(i));
      if (caption) caption.textContent = entries[i].text;
      if (playSound) playSound(i);
    };
    if (core.isOn(params, 'vcr')) {
      slides.onplaying = addVcr(slides, withText ? band : area);
      if (band) band.style.paddingRight = VCR_WIDTH + 'px'; // the text ends before the buttons
    }
    slides.bindKeys(box);
    slides.start();
  }

  core.register({ className: 'vslide.class', create: create });
})(window);
