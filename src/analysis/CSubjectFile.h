// The metabolic subject file (".tvxsub"): one subject's name, age, sex, weight and height with the
// units they are shown in, as seven text lines in the C locale:
//
//     BEGIN_SUBJECT_METABOLIC_DATA:
//     NAME: <name as typed>
//     AGE: <integer>
//     SEX: <0 male, 1 female>
//     WEIGHT: <0 kg, 1 lb>: <weight as a sixteen-digit double>
//     HEIGHT: <0 cm, 1 in>: <height as a sixteen-digit double>
//     END_SUBJECT_METABOLIC_DATA:
//
// The reader takes each line's key from the start of the line, the name as the rest of its line
// (trimmed, colons kept), and changes only the fields it finds with a usable value: numbers are
// brought into the controls' ranges, sex and units other than 0 or 1 are ignored.
#pragma once

#include <wx/string.h>

struct CSubject
{
    wxString name;
    int age = 30;
    int sex = 0;
    int weight_units = 0;
    int weight = 80;
    int height_units = 0;
    int height = 160;
};

class CSubjectFile
{
public:
    enum class ReadResult
    {
        OK,
        CANNOT_OPEN,
        NO_START_KEY,
        TOO_LARGE,
    };

    // The file's text.
    static std::string Text(const CSubject& subject);
    // Writes the file through the safe save; false when it could not be written (an old file
    // stays as it was).
    static bool Write(const wxString& path, const CSubject& subject);
    // Reads `path` into `subject`; a file of more than 16 MiB is no subject file (TOO_LARGE). On
    // anything but OK `subject` is unchanged.
    static ReadResult Read(const wxString& path, CSubject& subject);
    // Reads from the text of a file.
    static ReadResult ReadText(const std::string& bytes, CSubject& subject);
    // The message for a read that failed.
    static wxString ErrorText(ReadResult result, const wxString& path);
};
