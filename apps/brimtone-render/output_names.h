#pragma once

#include <string>

namespace brimtone::render {

// The track number, counted from 1, in at least two digits.
std::string TrackNumber(unsigned track);

// "NN Title.ext" for a track numbered from 1, the UTF-8 title with every
// character that a file name may not hold on some drive (/ \ : * ? " < > |,
// NUL and control characters) replaced by _, spaces and dots trimmed at its
// ends; "NN.ext" when nothing is left of it. Other characters are kept, and
// a name longer than 255 bytes is cut on a character boundary, leaving
// room for the suffix bytes that names made from it add (a stem's
// ".voice").
std::string TrackFileName(unsigned track, const std::string& title, const std::string& extension,
                          size_t suffixBytes = 0);

// The path with ".suffix" before its extension: song.wav and square1 give
// song.square1.wav; a name without an extension gets it at its end.
std::string WithSuffix(const std::string& path, const std::string& suffix);

// A profile file's path: the path given, with ".suffix" when there is one.
std::string ReportPath(const std::string& path, const std::string& suffix);

}  // namespace brimtone::render
