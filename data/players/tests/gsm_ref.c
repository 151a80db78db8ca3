/* libgsm on the command line, for checking the page players' decoder:
 *   gsm_ref encode [--wav49] IN.raw OUT    16-bit native samples -> frames
 *   gsm_ref decode [--wav49] IN OUT.raw    frames -> 16-bit native samples
 * --wav49 frames are 65-byte blocks of two, after a 60-byte RIFF header
 * (format 49) so that the players read them as they read such a ".wav". */
#include <gsm.h>
#include <stdio.h>
#include <string.h>

enum { kHeader = 60, kSamples = 160 };

static void le16(unsigned char** p, unsigned v) { *(*p)++ = v & 0xFF; *(*p)++ = (v >> 8) & 0xFF; }
static void le32(unsigned char** p, unsigned long v) { le16(p, v & 0xFFFF); le16(p, (v >> 16) & 0xFFFF); }
static void tag(unsigned char** p, const char* t) { memcpy(*p, t, 4); *p += 4; }

static void wav49_header(FILE* out, unsigned long data, unsigned long samples)
{
    unsigned char h[kHeader], *p = h;
    tag(&p, "RIFF"); le32(&p, data + 52); tag(&p, "WAVE");
    tag(&p, "fmt "); le32(&p, 20); le16(&p, 49); le16(&p, 1); le32(&p, 8000); le32(&p, 1625);
    le16(&p, 65); le16(&p, 0); le16(&p, 2); le16(&p, 320);
    tag(&p, "fact"); le32(&p, 4); le32(&p, samples);
    tag(&p, "data"); le32(&p, data);
    fwrite(h, 1, sizeof h, out);
}

static int encode(gsm g, int wav49, FILE* in, FILE* out)
{
    gsm_signal pcm[kSamples];
    gsm_frame frame;
    unsigned long frames = 0;
    if (wav49)
        wav49_header(out, 0, 0); /* rewritten at the end */
    /* A short last frame is padded with silence, as toast does. */
    size_t got;
    while ((got = fread(pcm, sizeof pcm[0], kSamples, in)) > 0) {
        memset(pcm + got, 0, (kSamples - got) * sizeof pcm[0]);
        gsm_encode(g, pcm, frame);
        fwrite(frame, 1, wav49 ? (frames % 2 ? 32 : 33) : 33, out);
        ++frames;
    }
    if (wav49) {
        if (frames % 2) { /* a block always holds two frames */
            memset(pcm, 0, sizeof pcm);
            gsm_encode(g, pcm, frame);
            fwrite(frame, 1, 32, out);
            ++frames;
        }
        rewind(out);
        wav49_header(out, frames / 2 * 65, frames * kSamples);
    }
    return 0;
}

static int decode(gsm g, int wav49, FILE* in, FILE* out)
{
    gsm_frame frame;
    gsm_signal pcm[kSamples];
    unsigned long n = 0;
    if (wav49 && fseek(in, kHeader, SEEK_SET) != 0)
        return 1;
    for (;; ++n) {
        size_t want = wav49 ? (n % 2 ? 32 : 33) : 33;
        if (fread(frame, 1, want, in) != want)
            break;
        if (gsm_decode(g, frame, pcm) < 0)
            memset(pcm, 0, sizeof pcm); /* no signature: silence, state kept */
        fwrite(pcm, sizeof pcm[0], kSamples, out);
    }
    return 0;
}

int main(int argc, char** argv)
{
    int wav49 = argc == 5 && strcmp(argv[2], "--wav49") == 0;
    if (argc != 4 + wav49 || (strcmp(argv[1], "encode") && strcmp(argv[1], "decode"))) {
        fputs("usage: gsm_ref encode|decode [--wav49] IN OUT\n", stderr);
        return 2;
    }
    FILE* in = fopen(argv[2 + wav49], "rb");
    FILE* out = fopen(argv[3 + wav49], "wb");
    gsm g = gsm_create();
    if (!in || !out || !g) {
        perror("gsm_ref");
        return 1;
    }
    int one = 1;
    if (wav49)
        gsm_option(g, GSM_OPT_WAV49, &one);
    int rc = argv[1][0] == 'e' ? encode(g, wav49, in, out) : decode(g, wav49, in, out);
    gsm_destroy(g);
    fclose(in);
    rc |= fclose(out) != 0;
    return rc;
}
