// The library's plain C interface around libgsm: one library-wide codec
// state and the repacking between standard frames and WAV #49 blocks.
#include "warble/Wave.h"

extern "C" {
#include <gsm.h>
}

namespace {
gsm_state* g_codec = nullptr;   // from GSMcreate to GSMdestroy
}

extern "C" {

gsm_state* GSMcreate()
{
    // A second create replaces the first state instead of leaking it.
    if (g_codec)
        gsm_destroy(g_codec);
    g_codec = gsm_create();
    return g_codec;
}

void GSMencode(short* samples, unsigned char* frame)
{
    if (g_codec)
        gsm_encode(g_codec, samples, frame);
}

int GSMdecode(unsigned char* frame, short* samples)
{
    return g_codec ? gsm_decode(g_codec, frame, samples) : -1;
}

void GSMdestroy()
{
    // Reset, so that a later encode or a second destroy finds no stale state.
    if (g_codec)
        gsm_destroy(g_codec);
    g_codec = nullptr;
}

void GSM2WAV(const unsigned char* pair, unsigned char* block)
{
    warble::PackWav49Block(pair, block);
}

void WAV2GSM(const unsigned char* block, unsigned char* pair)
{
    warble::UnpackWav49Block(block, pair);
}

} // extern "C"
