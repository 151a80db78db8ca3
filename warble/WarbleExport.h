#pragma once
// What libwarble.so exports: the library is built with hidden visibility, so
// only what carries this mark is seen by the program.
#define WARBLE_API __attribute__((visibility("default")))
// A member of an exported class that stays inside the library.
#define WARBLE_LOCAL __attribute__((visibility("hidden")))
