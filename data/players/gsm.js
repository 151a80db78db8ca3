// GSM 06.10 full-rate speech decoder (ETSI EN 300 961, GSM 06.10 clause 4.3),
// in the standard's 16-bit fixed-point arithmetic so that every sample equals
// what libgsm's decoder gives for the same frame.
//
// Two frame layouts are read:
//  - the plain 33-byte frame (".gsm" files): a 0xD signature nibble, then the
//    76 parameters of table 1.1, most significant bit first;
//  - the WAV #49 block (GSM 6.10 inside a ".wav"): 65 bytes holding two frames
//    of 260 bits each, no signature, least significant bit first.
// A plain frame without the signature is skipped as libgsm skips it: 160
// zero samples, decoder state untouched.
(function (root) {
  'use strict';

  var MIN_WORD = -32768;
  var MAX_WORD = 32767;

  var SAMPLES_PER_FRAME = 160;
  var FRAME_BYTES = 33;
  var WAV49_BLOCK_BYTES = 65;

  // Parameter widths of one frame in transmission order (table 1.1):
  // LARc[1..8], then per sub-frame Nc, bc, Mc, xmaxc and xMc[0..12].
  var LAR_BITS = [6, 6, 5, 5, 4, 4, 3, 3];

  // 4.2.15, table 4.1: quantizer constants of the log area ratios.
  var LAR_B = [0, 0, 2048, -2560, 94, -1792, -341, -1144];
  var LAR_MIC = [-32, -32, -16, -16, -8, -8, -4, -4];
  var LAR_INVA = [13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708];
  // 4.2.16, table 4.5: normalized inverse mantissa.
  var FAC = [18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767];
  // 4.2.12, table 4.3b: long term prediction gain.
  var QLB = [3277, 11469, 21299, 32767];

  // The basic operators of clause 5.1, on values in [-32768..32767].
  function sat(x) { return x > MAX_WORD ? MAX_WORD : (x < MIN_WORD ? MIN_WORD : x); }
  function add(a, b) { return sat(a + b); }
  function sub(a, b) { return sat(a - b); }
  function multR(a, b) {
    if (a === MIN_WORD && b === MIN_WORD) return MAX_WORD;
    return (a * b + 16384) >> 15;
  }

  // One frame's parameters, filled by the unpackers.
  function Frame() {
    this.LARc = new Int16Array(8);
    this.Nc = new Int16Array(4);
    this.bc = new Int16Array(4);
    this.Mc = new Int16Array(4);
    this.xmaxc = new Int16Array(4);
    this.xMc = new Int16Array(52);
  }

  // Bit readers over a byte array: most significant bit of a byte first
  // (plain frames) or least significant first (WAV #49).
  function MsbReader(bytes, bitPos) { this.bytes = bytes; this.pos = bitPos; }
  MsbReader.prototype.next = function (width) {
    var v = 0;
    for (var k = 0; k < width; k++, this.pos++)
      v = (v << 1) | ((this.bytes[this.pos >> 3] >> (7 - (this.pos & 7))) & 1);
    return v;
  };
  function LsbReader(bytes, bitPos) { this.bytes = bytes; this.pos = bitPos; }
  LsbReader.prototype.next = function (width) {
    var v = 0;
    for (var k = 0; k < width; k++, this.pos++)
      v |= ((this.bytes[this.pos >> 3] >> (this.pos & 7)) & 1) << k;
    return v;
  };

  // Reads the parameters in transmission order.
  function readFrame(frame, reader) {
    var i, j;
    for (i = 0; i < 8; i++) frame.LARc[i] = reader.next(LAR_BITS[i]);
    for (j = 0; j < 4; j++) {
      frame.Nc[j] = reader.next(7);
      frame.bc[j] = reader.next(2);
      frame.Mc[j] = reader.next(2);
      frame.xmaxc[j] = reader.next(6);
      for (i = 0; i < 13; i++) frame.xMc[j * 13 + i] = reader.next(3);
    }
  }

  // A plain frame from byte `start` on; false without the signature.
  function unpackPlain(bytes, start, frame) {
    if ((bytes[start] >> 4) !== 0xD) return false;
    readFrame(frame, new MsbReader(bytes, start * 8 + 4));
    return true;
  }

  // Half of a WAV #49 block, starting `bitOffset` bits into it.
  function unpackWav49(bytes, start, bitOffset, frame) {
    readFrame(frame, new LsbReader(bytes, start * 8 + bitOffset));
  }

  // The decoder's memory between frames (all zero at the start, nrp 40).
  function Decoder() {
    this.dp0 = new Int16Array(280);   // drp[-120..-1] at 0..119, the sub-frame at 120
    this.LARpp = [new Int16Array(8), new Int16Array(8)];
    this.j = 0;
    this.nrp = 40;
    this.v = new Int16Array(9);
    this.msr = 0;
    this.erp = new Int16Array(40);
    this.wt = new Int16Array(160);
    this.LARp = new Int16Array(8);
    this.xMp = new Int16Array(13);
  }

  // 4.2.15: LARc -> LARpp.
  function decodeLAR(LARc, LARpp) {
    for (var i = 0; i < 8; i++) {
      var temp1 = add(LARc[i], LAR_MIC[i]) << 10;
      temp1 = sub(temp1, LAR_B[i] << 1);
      temp1 = multR(LAR_INVA[i], temp1);
      LARpp[i] = add(temp1, temp1);
    }
  }

  // 4.2.16 and 4.2.17: xmaxc, xMc -> the excitation of one sub-frame in erp.
  function decodeRPE(d, xmaxc, Mc, xMc, offset) {
    var exp = 0;
    if (xmaxc > 15) exp = (xmaxc >> 3) - 1;
    var mant = xmaxc - (exp << 3);
    if (mant === 0) {
      exp = -4;
      mant = 7;
    } else {
      while (mant <= 7) {
        mant = (mant << 1) | 1;
        exp--;
      }
      mant -= 8;
    }
    var temp1 = FAC[mant];
    var temp2 = 6 - exp;                          // [0..10]
    var temp3 = temp2 >= 1 ? 1 << (temp2 - 1) : 0; // rounding
    var i;
    for (i = 0; i < 13; i++) {
      var temp = ((xMc[offset + i] << 1) - 7) << 12;
      temp = add(multR(temp1, temp), temp3);
      d.xMp[i] = temp >> temp2;
    }
    d.erp.fill(0);
    for (i = 0; i < 13; i++) d.erp[Mc + 3 * i] = d.xMp[i];
  }

  // 4.3.2: long term synthesis filter; the sub-frame lands in dp0[120..159].
  function longTermSynthesis(d, Nc, bc) {
    var Nr = (Nc < 40 || Nc > 120) ? d.nrp : Nc;
    d.nrp = Nr;
    var brp = QLB[bc];
    var dp = d.dp0;
    for (var k = 0; k < 40; k++)
      dp[120 + k] = add(d.erp[k], multR(brp, dp[120 + k - Nr]));
  }

  // 4.2.9.1: the interpolated LARp of samples [start..end] of the frame.
  function interpolateLAR(prev, cur, segment, LARp) {
    for (var i = 0; i < 8; i++) {
      switch (segment) {
      case 0: LARp[i] = add(add(prev[i] >> 2, cur[i] >> 2), prev[i] >> 1); break;
      case 1: LARp[i] = add(prev[i] >> 1, cur[i] >> 1); break;
      case 2: LARp[i] = add(add(prev[i] >> 2, cur[i] >> 2), cur[i] >> 1); break;
      default: LARp[i] = cur[i]; break;
      }
    }
  }

  // 4.2.9.2: LARp -> reflection coefficients rp, in place.
  function larToRp(LARp) {
    for (var i = 0; i < 8; i++) {
      var x = LARp[i];
      var temp = x < 0 ? (x === MIN_WORD ? MAX_WORD : -x) : x;
      if (temp < 11059) temp = temp << 1;
      else if (temp < 20070) temp = temp + 11059;
      else temp = add(temp >> 2, 26112);
      LARp[i] = x < 0 ? -temp : temp;
    }
  }

  // 4.3.4: short term synthesis lattice filter over wt[from..from+count-1].
  // The hot loop of the decoder, written out over locals: rrp comes from
  // larToRp and never holds -32768, so mult_r needs no special case here;
  // v[8] is written by the standard's loop but never read, so it is left out.
  function shortTermSynthesis(d, rrp, from, count, out, outStart) {
    var v = d.v, wt = d.wt;
    var r0 = rrp[0], r1 = rrp[1], r2 = rrp[2], r3 = rrp[3];
    var r4 = rrp[4], r5 = rrp[5], r6 = rrp[6], r7 = rrp[7];
    var v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3], v4 = v[4], v5 = v[5], v6 = v[6], v7 = v[7];
    for (var k = from; k < from + count; k++) {
      var sri = wt[k];
      sri = sat(sri - ((r7 * v7 + 16384) >> 15));
      sri = sat(sri - ((r6 * v6 + 16384) >> 15)); v7 = sat(v6 + ((r6 * sri + 16384) >> 15));
      sri = sat(sri - ((r5 * v5 + 16384) >> 15)); v6 = sat(v5 + ((r5 * sri + 16384) >> 15));
      sri = sat(sri - ((r4 * v4 + 16384) >> 15)); v5 = sat(v4 + ((r4 * sri + 16384) >> 15));
      sri = sat(sri - ((r3 * v3 + 16384) >> 15)); v4 = sat(v3 + ((r3 * sri + 16384) >> 15));
      sri = sat(sri - ((r2 * v2 + 16384) >> 15)); v3 = sat(v2 + ((r2 * sri + 16384) >> 15));
      sri = sat(sri - ((r1 * v1 + 16384) >> 15)); v2 = sat(v1 + ((r1 * sri + 16384) >> 15));
      sri = sat(sri - ((r0 * v0 + 16384) >> 15)); v1 = sat(v0 + ((r0 * sri + 16384) >> 15));
      v0 = sri;
      out[outStart + k] = sri;
    }
    v[0] = v0; v[1] = v1; v[2] = v2; v[3] = v3; v[4] = v4; v[5] = v5; v[6] = v6; v[7] = v7;
  }

  // 4.3.5 to 4.3.7: deemphasis, upscaling and output truncation, in place.
  function postprocess(d, out, start) {
    var msr = d.msr;
    for (var k = start; k < start + SAMPLES_PER_FRAME; k++) {
      msr = add(out[k], multR(msr, 28180));
      out[k] = add(msr, msr) & -8;
    }
    d.msr = msr;
  }

  // Segments of 4.2.9.1: samples 0..12, 13..26, 27..39, 40..159.
  var SEGMENTS = [[0, 13], [13, 14], [27, 13], [40, 120]];

  // One frame into out[start..start+159].
  function decodeFrame(d, f, out, start) {
    for (var j = 0; j < 4; j++) {
      decodeRPE(d, f.xmaxc[j], f.Mc[j], f.xMc, j * 13);
      longTermSynthesis(d, f.Nc[j], f.bc[j]);
      d.wt.set(d.dp0.subarray(120, 160), j * 40);
      d.dp0.copyWithin(0, 40, 160); // keep the last 120 reconstructed samples
    }
    var cur = d.LARpp[d.j];
    d.j ^= 1;
    var prev = d.LARpp[d.j];
    decodeLAR(f.LARc, cur);
    for (var s = 0; s < 4; s++) {
      interpolateLAR(prev, cur, s, d.LARp);
      larToRp(d.LARp);
      shortTermSynthesis(d, d.LARp, SEGMENTS[s][0], SEGMENTS[s][1], out, start);
    }
    postprocess(d, out, start);
  }

  // Raw 33-byte frames; a trailing partial frame is ignored.
  function decodePlain(bytes) {
    var frames = Math.floor(bytes.length / FRAME_BYTES);
    var out = new Int16Array(frames * SAMPLES_PER_FRAME);
    var d = new Decoder();
    var f = new Frame();
    for (var n = 0; n < frames; n++) {
      if (unpackPlain(bytes, n * FRAME_BYTES, f))
        decodeFrame(d, f, out, n * SAMPLES_PER_FRAME);
    }
    return out;
  }

  // WAV #49 data: whole 65-byte blocks of two frames each.
  function decodeWav49(bytes) {
    var blocks = Math.floor(bytes.length / WAV49_BLOCK_BYTES);
    var out = new Int16Array(blocks * 2 * SAMPLES_PER_FRAME);
    var d = new Decoder();
    var f = new Frame();
    for (var b = 0; b < blocks; b++) {
      for (var half = 0; half < 2; half++) {
        unpackWav49(bytes, b * WAV49_BLOCK_BYTES, half * 260, f);
        decodeFrame(d, f, out, (2 * b + half) * SAMPLES_PER_FRAME);
      }
    }
    return out;
  }

  function tag(bytes, at) {
    return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
  }
  function le32(bytes, at) {
    return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
  }

  // The data chunk of a RIFF WAVE file with format 49, or null.
  function wav49Data(bytes) {
    if (bytes.length < 12 || tag(bytes, 0) !== 'RIFF' || tag(bytes, 8) !== 'WAVE') return null;
    var format = -1;
    for (var at = 12; at + 8 <= bytes.length;) {
      var size = le32(bytes, at + 4);
      var body = at + 8;
      if (tag(bytes, at) === 'fmt ' && size >= 2 && body + 2 <= bytes.length)
        format = bytes[body] | (bytes[body + 1] << 8);
      if (tag(bytes, at) === 'data')
        return format === 49 ? bytes.subarray(body, Math.min(bytes.length, body + size)) : null;
      at = body + size + (size & 1); // chunks are padded to even sizes
    }
    return null;
  }

  // A ".gsm" file or a GSM 6.10 ".wav" file -> 16-bit samples at 8000 Hz.
  // Returns null for a RIFF file of any other format.
  function decodeGsm(input) {
    var bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
    if (bytes.length >= 4 && tag(bytes, 0) === 'RIFF') {
      var data = wav49Data(bytes);
      return data ? decodeWav49(data) : null;
    }
    return decodePlain(bytes);
  }

  // Samples scaled into [-1, 1) as Web Audio wants them.
  function toFloat(samples) {
    var out = new Float32Array(samples.length);
    for (var i = 0; i < samples.length; i++) out[i] = samples[i] / 32768;
    return out;
  }

  var api = {
    SAMPLE_RATE: 8000,
    decodeGsm: decodeGsm,
    decodePlain: decodePlain,
    decodeWav49: decodeWav49,
    toFloat: toFloat
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.VesperPlayers = root.VesperPlayers || {}).gsm = api;
})(typeof window !== 'undefined' ? window : this);
