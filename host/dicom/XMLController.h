#pragma once
// Attribute edits of DICOM files, given as the argument vector of the DICOM toolkit's dcmodify
// tool and carried out in-process with DCMTK.
//
// The vector starts with "dcmodify", followed by options and the files to change:
//   -i, --insert "tag-path=value"   insert the attribute, or replace its value
//   -m, --modify "tag-path=value"   replace the value of an existing attribute
//   -e, --erase "tag-path"          remove an existing attribute
//   -gin, --gen-inst-uid            give each file a new SOP Instance UID
//   -nb, --no-backup                keep no backup (else "<file>.bak" keeps the original)
// A tag path is a tag "(gggg,eeee)" or "gggg,eeee" (hexadecimal, either case), a dictionary name
// ("PatientName"), or a path into sequences ("ReferencedSeriesSequence[0].SeriesInstanceUID").
// The edits apply in the order given; the file meta header follows the new SOP Instance UID.
//
// Text values are written in the file's character set when it declares ISO 8859-1 ("ISO_IR 100")
// or UTF-8 ("ISO_IR 192"); in a file that declares none, text goes in the encoding given, and a
// value that is not plain ASCII declares that encoding's character set in the file. Characters
// that the character set lacks are written as "?". A file in another character set does not take
// text that is not plain ASCII (the file is left unchanged and reported).
//
// The whole vector is checked before any file is touched: a vector that does not start with
// "dcmodify", an unknown option, a missing option value or a malformed tag path changes nothing.
// Each file is written to a temporary file beside it and then put in its place, so a file is
// either fully changed or unchanged. The files are changed when the call returns. Answers true
// when every file was changed; problems are logged as error lines.
#include <QStringList>

// Text encodings for the values given.
enum class StringEncoding { ASCII, ISOLatin1, UTF8 };

class XMLController {
public:
    static bool modifyDicom(const QStringList& arguments, StringEncoding encoding);
};
