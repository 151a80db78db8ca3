// Shared parts of the page players: reading an <applet> element as the page
// writer wrote it, resolving the file names the publish and preview jobs
// store, and swapping the element for a player of the same size.
//
// The page is never edited by hand for us: the players read the element's
// attributes and <param> children exactly as they stand, and one player that
// fails leaves the others running.
(function (root) {
  'use strict';
  var V = root.VesperPlayers = root.VesperPlayers || {};
  var doc = root.document;

  // Parameter names are matched without regard to case, as applets did; the
  // first of two equal names wins.
  function readParams(applet) {
    var params = {};
    var list = applet.getElementsByTagName('param');
    for (var i = 0; i < list.length; i++) {
      var name = (list[i].getAttribute('name') || '').toLowerCase();
      if (name && !(name in params)) params[name] = list[i].getAttribute('value') || '';
    }
    return params;
  }

  function intParam(params, name, fallback) {
    var n = parseInt(params[name], 10);
    return isNaN(n) ? fallback : n;
  }

  function isOn(params, name) { return (params[name] || '').toLowerCase() === 'on'; }

  // "#RRGGBB" as written by the page writer; anything else gives `fallback`.
  function colour(value, fallback) {
    return /^#[0-9a-f]{6}$/i.test(value || '') ? value : fallback;
  }

  // A file of the "path" folder: "" (the preview) means beside the page.
  function fileUrl(params, file) {
    var path = params.path || '';
    if (!path) return file;
    return path.replace(/\/+$/, '') + '/' + file;
  }

  // Entries' pictures are stored as NAME + number (from 1) + ending.
  function numberedFile(name, index, ending) { return name + (index + 1) + ending; }

  // An entry without caption or link carries these; they mean none.
  function captionText(text) { return text === 'Vesper Net' ? '' : (text || ''); }
  function linkUrl(url) {
    url = (url || '').trim();
    return url === '' || /^https?:\/\/$/i.test(url) ? '' : url;
  }

  function appletSize(applet) {
    return {
      width: Math.max(1, parseInt(applet.getAttribute('width'), 10) || 1),
      height: Math.max(1, parseInt(applet.getAttribute('height'), 10) || 1)
    };
  }

  function el(tag, className, parent) {
    var e = doc.createElement(tag);
    if (className) e.className = className;
    if (parent) parent.appendChild(e);
    return e;
  }

  // The player's box, put where the applet stood and of its size.
  function replaceApplet(applet, label) {
    var size = appletSize(applet);
    var box = el('div', 'vesper-player');
    box.style.width = size.width + 'px';
    box.style.height = size.height + 'px';
    box.tabIndex = 0;
    box.setAttribute('role', 'region');
    box.setAttribute('aria-label', label);
    var name = applet.getAttribute('name');
    if (name) box.setAttribute('data-name', name);
    applet.parentNode.replaceChild(box, applet);
    return { box: box, width: size.width, height: size.height };
  }

  function reducedMotion() {
    return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  // A canvas of w x h CSS pixels drawn at the screen's own density.
  function hiDpiCanvas(w, h, parent) {
    var ratio = root.devicePixelRatio || 1;
    var canvas = el('canvas', '', parent);
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    var g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { canvas: canvas, g: g };
  }

  // Button pictures as SVG paths in a 16 x 16 box: fonts rarely hold the
  // media symbols.
  var ICONS = {
    previous: 'M3 3h2v10H3zM13 3v10L6 8z',
    next: 'M11 3h2v10h-2zM3 3v10l7-5z',
    play: 'M4 2v12l10-6z',
    pause: 'M4 3h3v10H4zM9 3h3v10H9z',
    stop: 'M4 4h8v8H4z'
  };
  var SVG_NS = 'http://www.w3.org/2000/svg';

  function setIcon(b, icon, label) {
    var svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 16 16');
    svg.setAttribute('width', '12');
    svg.setAttribute('height', '12');
    svg.setAttribute('aria-hidden', 'true');
    var path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', ICONS[icon]);
    path.setAttribute('fill', 'currentColor');
    svg.appendChild(path);
    b.textContent = '';
    b.appendChild(svg);
    b.setAttribute('data-icon', icon);
    if (label) {
      b.setAttribute('aria-label', label);
      b.title = label;
    }
  }

  function button(parent, icon, label, onClick) {
    var b = el('button', 'vesper-button', parent);
    b.type = 'button';
    setIcon(b, icon, label);
    b.addEventListener('click', function (e) {
      e.stopPropagation();
      onClick();
    });
    return b;
  }

  // Looks of the players' own elements; the page's style stays in charge of
  // everything else.
  var STYLE =
    '.vesper-player{position:relative;overflow:hidden;box-sizing:border-box;margin:0 auto;' +
    'font:13px/1.2 Arial,Helvetica,sans-serif;user-select:none;-webkit-user-select:none}' +
    '.vesper-player:focus-visible{outline:2px solid #0b5cad;outline-offset:2px}' +
    '.vesper-player img{display:block;width:100%;height:100%;object-fit:contain}' +
    '.vesper-button{font:inherit;display:inline-flex;align-items:center;justify-content:center;' +
    'min-width:26px;height:22px;padding:0 6px;margin-left:3px;' +
    'border:1px solid rgba(128,128,128,.6);border-radius:3px;background:rgba(255,255,255,.85);' +
    'color:#222;cursor:pointer}' +
    '.vesper-button:focus-visible{outline:2px solid #0b5cad}';

  function addStyle() {
    if (doc.getElementById('vesper-player-style')) return;
    var s = el('style');
    s.id = 'vesper-player-style';
    s.textContent = STYLE;
    (doc.head || doc.documentElement).appendChild(s);
  }

  // Kinds register here; `start` runs once the fragment has been parsed.
  var kinds = [];
  function register(kind) { kinds.push(kind); }

  // The kind whose class the element's code names ("vslide.class",
  // "com.xa.vslide.class" ...).
  function kindOf(applet) {
    var code = (applet.getAttribute('code') || '').toLowerCase();
    for (var i = 0; i < kinds.length; i++) {
      var cls = kinds[i].className;
      if (code === cls || code.slice(-cls.length - 1) === '.' + cls) return kinds[i];
    }
    return null;
  }

  function start() {
    addStyle();
    var applets = Array.prototype.slice.call(doc.getElementsByTagName('applet'));
    applets.forEach(function (applet) {
      var kind = kindOf(applet);
      if (!kind) return;
      try {
        kind.create(applet, readParams(applet));
      } catch (e) {
        if (root.console) root.console.error('Vesper player:', e);
      }
    });
    kinds.forEach(function (kind) {
      if (kind.afterAll) kind.afterAll(applets);
    });
  }

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start);
  else root.setTimeout(start, 0);

  V.core = {
    readParams: readParams,
    intParam: intParam,
    isOn: isOn,
    colour: colour,
    fileUrl: fileUrl,
    numberedFile: numberedFile,
    captionText: captionText,
    linkUrl: linkUrl,
    el: el,
    replaceApplet: replaceApplet,
    reducedMotion: reducedMotion,
    hiDpiCanvas: hiDpiCanvas,
    button: button,
    setIcon: setIcon,
    register: register
  };
})(window);
