#pragma once
// What libwarble.so exports: the library is built with hidden visibility, so
// only what carries this mark is seen by the program.
#define WARBLE_API __attribute__((visibility("default")))
