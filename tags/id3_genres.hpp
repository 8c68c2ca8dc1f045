#pragma once

// Longest genre name plus its NUL; destinations of id3_genre_name hold this much.
constexpr int kGenreNameCapacity = 32;

// Writes the name of ID3v1 genre `number` and returns 0, or writes the empty
// text and returns 1 when the number names no genre.
int id3_genre_name(char* destination, int number);
