#pragma once
// `drive profile ...`: look into and edit a player profile from the command line.
//   dump                                     every key, sorted: KEY<TAB>KIND<TAB>VALUE
//   get KEY                                  the value of one key
//   set KEY int|float|text|color VALUE       a colour is "r,g,b,a" and is stored as its text
// args are the words after "profile". Returns 0 on success, 1 when the profile cannot be opened
// (saying why), a key is missing or the value could not be saved, 2 on bad input.
#include <ostream>
#include <string>
#include <vector>

int RunProfileCommand(const std::vector<std::string>& args, const std::string& profilePath, std::ostream& out,
                      std::ostream& err);
