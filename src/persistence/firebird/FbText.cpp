// The text conversion of connections: our UTF-8 to the connection's
// character set and back (iconv), the character set id of the connection,
// and bytes per character.
#include <iconv.h>

#include <cerrno>
#include <memory>

#include "base/Text.h"
#include "persistence/firebird/FbApi.h"
#include "persistence/firebird/FbClient.h"

namespace kalmor::fb {

using namespace api;

namespace {

// Firebird character set names to the converter's names; empty for the sets
// whose text is UTF-8 or raw bytes already.
std::string ConverterName(const std::string& charset) {
    const std::string cs = text::UpperCase(charset);
    // An empty result makes PrepareCodec open no converter, and the text then passes through
    // unchanged.
    if (cs.empty() || cs == "UTF8" || cs == "UNICODE_FSS" || cs == "NONE" || cs == "OCTETS") return {};
    // The three prefixes map by pattern: WIN1252 gives CP1252, ISO8859_1 gives ISO-8859-1 and
    // DOS437 gives CP437.
    if (cs.rfind("WIN", 0) == 0) return "CP" + cs.substr(3);
    if (cs.rfind("ISO8859_", 0) == 0) return "ISO-8859-" + cs.substr(8);
    if (cs.rfind("DOS", 0) == 0) return "CP" + cs.substr(3);
    if (cs == "KOI8R") return "KOI8-R";
    if (cs == "KOI8U") return "KOI8-U";
    if (cs == "ASCII") return "ASCII";
    // Other names are handed on as they are, and iconv_open decides whether it knows them.
    return cs;
}

std::string Convert(iconv_t cd, std::string_view in, const std::string& charset) {
    std::string out;
    // Four output bytes per input byte plus 8 is a first guess, 48 for 10 bytes; the loop doubles
    // it if it falls short.
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // The descriptor is reused between calls, and an earlier one may have thrown midway, so its
    // state is reset first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // The used size is taken before the resize, which may move the storage and leave
                // dst dangling. The source position needs no repair, as iconv has already advanced
                // it past what it converted.
                const size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // Characters the target set lacks, malformed bytes and a sequence cut off at the end
            // all end here, so nothing is replaced silently.
            throw EDatabaseError(Format("Text cannot be converted to or from the character set %s of the connection", {charset}));
        }
    }
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

struct TFbDatabase::Codec {
    std::string Charset;
    // The set holds the ASCII characters as UTF-8 does: ASCII text needs no
    // converter.
    bool AsciiAsIs = false;
    // The value -1 is what iconv_open returns on failure; here it also stands for a set that needs
    // no converter.
    iconv_t ToConn = reinterpret_cast<iconv_t>(-1);
    iconv_t FromConn = reinterpret_cast<iconv_t>(-1);
    ~Codec() {
        if (ToConn != reinterpret_cast<iconv_t>(-1)) iconv_close(ToConn);
        if (FromConn != reinterpret_cast<iconv_t>(-1)) iconv_close(FromConn);
    }
};

// Looks up the id of the character set with a query over this same connection, then opens both
// converters. The id stays 0 when the server's table has no such name.
void TFbDatabase::PrepareCodec() {
    // The id of the connection character set (transliteration in messages).
    const std::string cs = charset_.empty() ? "NONE" : text::UpperCase(charset_);
    charsetId_ = 0;
    TFbTransaction tr(this);
    tr.SetParams({"read", "read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    {
        TFbDataSet ds;
        ds.SetDatabase(this);
        ds.SetTransaction(&tr);
        ds.SelectSQL() = {"select rdb$character_set_id from rdb$character_sets where rdb$character_set_name = ?"};
        // Without a codec ToConnection returns its input, so a converter from an earlier
        // connection cannot touch the query that runs before the new one exists.
        codec_.reset();  // the name travels as plain ASCII
        ds.SetParamValue(0, cs);
        ds.Open();
        if (!ds.Eof()) charsetId_ = ds.Fields().Fields(0).AsInteger();
        ds.Close();
    }
    tr.Commit();
    auto codec = std::make_shared<Codec>();
    codec->Charset = cs;
    const std::string conv = ConverterName(cs);
    codec->AsciiAsIs = cs.rfind("WIN", 0) == 0 || cs.rfind("ISO8859_", 0) == 0 || cs == "ASCII";
    if (!conv.empty()) {
        // iconv_open takes the target set first and the source second.
        codec->ToConn = iconv_open(conv.c_str(), "UTF-8");
        codec->FromConn = iconv_open("UTF-8", conv.c_str());
        if (codec->ToConn == reinterpret_cast<iconv_t>(-1) || codec->FromConn == reinterpret_cast<iconv_t>(-1))
            throw EDatabaseError(Format("The character set %s has no converter on this system", {cs}));
    }
    // Assigned last, so a failed opening leaves no half-built codec behind; the destructor closes
    // whichever converter did open.
    codec_ = codec;
}

namespace {
bool IsAscii(std::string_view text) {
    // The cast matters where char is signed, as bytes from 0x80 up would compare as negative. An
    // empty text counts as ASCII.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

std::string TFbDatabase::ToConnection(std::string_view utf8) const {
    if (!codec_ || codec_->ToConn == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    if (codec_->AsciiAsIs && IsAscii(utf8)) return std::string(utf8);
    return Convert(codec_->ToConn, utf8, codec_->Charset);
}

std::string TFbDatabase::FromConnection(std::string_view bytes) const {
    if (!codec_ || codec_->FromConn == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
    if (codec_->AsciiAsIs && IsAscii(bytes)) return std::string(bytes);
    return Convert(codec_->FromConn, bytes, codec_->Charset);
}

int32_t TFbDatabase::BytesPerCharacter(int32_t charsetId) {
    switch (charsetId) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    case 5: case 6: case 44: case 56: case 57: case 67: case 68: return 2;  // SJIS, EUCJ, KSC, BIG5, GB2312, GBK, CP943C
    case 69: return 4;  // GB18030
    // Ids not listed, unknown ones included, count as one byte per character.
    default: return 1;
    }
}

// True also for sets that need no converter. Only the direction from UTF-8 is tried, while
// PrepareCodec needs both.
bool CanConvertCharset(const std::string& charset) {
    const std::string conv = ConverterName(charset);
    if (conv.empty()) return true;
    iconv_t cd = iconv_open(conv.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

}  // namespace kalmor::fb
