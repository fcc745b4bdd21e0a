// Text layout pinned over seeded texts: every line's rectangle, text units and extra space width,
// and the bounds, compared bit for bit with digests taken from the layout before its fast paths.
// The texts mix words, blank runs, "{}", "{BR}", colour tags (well and badly formed), glyphs the
// font lacks and texts past the token store and the line buffer, in rectangles from narrower
// than a glyph to wider than any text, with every alignment, at several sizes, in the built-in
// font (every glyph alike) and in a font whose glyphs differ in width.
//
// To take new digests after a deliberate change of the layout's results, run this test with
// TVK_PRINT_WRAP_DIGESTS=1: it prints the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gui/GuiTextLayout.h"
#include "render/CharManager.h"
#include "render/FontFileWriter.h"
#include "render/SystemFont.h"

namespace {

// Every digest in the table is chained from this value, so changing it changes them all, even with
// the layout untouched.
constexpr uint64_t kWrapFnvStart = 1469598103934665603ull;

// Folds bytes into a running hash in the FNV-1a order: xor the byte, then multiply. The result is
// passed in again as h, so hashing two blocks in turn equals hashing them joined. A size of 0
// returns h unchanged, and the multiplication wraps modulo 2^64 as unsigned arithmetic does.
uint64_t WrapFnv(const void* data, size_t size, uint64_t h)
{
    // Values are hashed as they lie in memory, so a float that differs in its last bit, or 0
    // against -0, gives another digest.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Glyphs of 2 to 10 units by 11 for the printable ASCII codes and three others; the rest of the
// codes have none (they take the narrowest width).
std::vector<uint8_t> WrapProportionalFont()
{
    std::vector<tvk::FontGlyph> glyphs;
    // Each glyph is a solid block, with every pixel at full coverage. The coverage needs width
    // times height entries, and the widths are what sets this font apart from the built-in one.
    const auto add = [&](uint16_t code, uint32_t width) {
        tvk::FontGlyph g;
        g.code = code;
        g.width = width;
        g.height = 11;
        g.coverage.assign(size_t(width) * g.height, 255);
        glyphs.push_back(std::move(g));
    };
    // 7 and 9 share no factor, so nine codes in a row take nine different widths from 2 to 10. For
    // example 'a' is 97: 679 % 9 is 4, so it is 6 wide, while '$' is 36 and gets the least, 2.
    for (uint16_t code = 33; code < 127; ++code) add(code, 2 + (code * 7u) % 9);
    // These three codes also occur among the letters of the generated words. The words' last
    // letter, U+2603, is left out here on purpose of the test: it has no glyph in this font.
    add(0x00E9, 5);
    add(0x03B1, 7);
    add(0x4E2D, 12);
    // The message is not passed on. The test only checks that the returned image is not empty.
    std::string error;
    return tvk::WriteFontFile(1, std::move(glyphs), error);
}

// One piece of a generated text.
std::u16string WrapPiece(std::mt19937& random)
{
    // Neither '<' nor '{' is among these letters, so a word cannot open a tag by itself. The
    // closing '>' and '}' are, so a word can close a tag that an earlier piece left open.
    static const char16_t kLetters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?'\"()-_=+*/\\|@#$%^&~`}>[]\u00e9\u03b1\u4e2d\u2603";
    // Ten digits and six letters in both cases make 22 characters, the divisor used below; both
    // must change together.
    static const char* const kHex = "0123456789abcdefABCDEF";
    const auto hex = [&](int n) {
        std::u16string s;
        for (int i = 0; i < n; ++i) s += char16_t(kHex[random() % 22]);
        return s;
    };
    // The subtraction leaves out the array's terminating zero. Picking it would put a zero in the
    // text, and the layout, which gets only a pointer, would stop there.
    const auto word = [&](unsigned length) {
        std::u16string s;
        for (unsigned i = 0; i < length; ++i) s += kLetters[random() % (sizeof(kLetters) / sizeof(char16_t) - 1)];
        return s;
    };
    // The values 0 to 12 give the special pieces, one in forty each, and the other 27 give plain
    // words. Adding a case or changing a divisor alters the generated texts and with them the
    // digests.
    switch (random() % 40) {
        case 0: return u"{}";
        case 1: return u"{BR}";
        // Six hex digits in angle brackets and eight in braces are the well-formed colour tags.
        // The digits mix upper and lower case.
        case 2: return u"<" + hex(6) + u">";
        case 3: return u"{" + hex(8) + u"}";
        // Zero to six digits with the closing bracket there half the time: about one in fourteen
        // comes out well formed, and the others are too short, unclosed or both.
        case 4: return u"<" + hex(int(random() % 7)) + (random() % 2 ? u">" : u"");
        // The brace form works likewise with zero to eight digits. With none and a closing brace
        // it becomes "{}", the same text as the first case.
        case 5: return u"{" + hex(int(random() % 9)) + (random() % 2 ? u"}" : u"");
        // A break tag cut off before its brace, or an empty pair followed by a brace too many.
        case 6: return random() % 2 ? u"{BR" : u"{}}";
        case 7: return u"\t";
        case 8: return u"\r\n";
        // Codes 1 to 32 cover the control characters and the blank, among them tab, line feed and
        // carriage return. Zero is excluded because it would end the text.
        case 9: return std::u16string(1, char16_t(1 + random() % 32));
        case 10: return u"   ";
        // One time in four the word has 20 to 59 letters, long enough that a narrow rectangle has
        // no blank at which to break it.
        case 11: return random() % 4 ? word(1 + random() % 5) : word(20 + random() % 40);
        // A lone opening character. What it turns into depends on the next pieces: hex digits and
        // a closing character from them can complete a tag.
        case 12: return random() % 2 ? u"{" : u"<";
        // Two words in three end with a blank. The rest run straight into the next piece, so
        // words, tags and breaks also meet without a gap.
        default: return random() % 3 ? word(1 + random() % 11) + u" " : word(1 + random() % 11);
    }
}

// Three texts in ten aim at 0 to 23 units, five at 40 to 439 and two at 1000 to 3499, the last
// being meant to overrun the fixed stores.
std::u16string WrapText(std::mt19937& random)
{
    const unsigned kind = random() % 10;
    const size_t length = kind < 3 ? random() % 24 : kind < 8 ? 40 + random() % 400 : 1000 + random() % 2500;
    // Pieces are added whole until the length is reached, so a text may run past it by up to 58
    // units, when the last piece is a word of 59. A length of 0 gives an empty text.
    std::u16string text;
    while (text.size() < length) text += WrapPiece(random);
    return text;
}

// A single line longer than the line buffer, with colours about its end.
std::u16string WrapLongLine(unsigned n, std::mt19937& random)
{
    // The line holds no blank and no break, so only its width could split it, and the caller gives
    // it a width of ten million. About one step in 97 adds a colour tag instead of an x, which
    // puts tags at varying distances from the end.
    std::u16string text;
    while (text.size() < n) text += random() % 97 ? u"x" : u"<a0B1c2>";
    return text;
}

// Holds what one layout call fills in. The lines and the bounds go into the digest.
struct WrapResult {
    std::vector<GUI_TEXT> lines;
    // The layout and the release both take this list, but it is not hashed, so a change in the
    // icons alone does not show in the digests.
    std::vector<GUI_ICON> icons;
    VECTOR4 bounds;
};

// Hashes the line count, then each line's rectangle, extra space and text, and the bounds last.
// The order is part of the digest: moving a field changes all of them. Lines before first_line are
// skipped, since the caller put them there.
uint64_t WrapDigestOf(const WrapResult& layout, size_t first_line)
{
    uint64_t h = kWrapFnvStart;
    // The layout must have kept the lines that were there before, because the unsigned difference
    // would otherwise wrap round. The count is hashed as it lies in memory, so changing its type
    // also changes the digests.
    const size_t count = layout.lines.size() - first_line;
    h = WrapFnv(&count, sizeof(count), h);
    for (size_t k = first_line; k < layout.lines.size(); ++k) {
        const GUI_TEXT& line = layout.lines[k];
        // The rectangle is hashed as raw bytes with no tolerance. That is what makes the test
        // notice a rounding difference from reordered arithmetic.
        h = WrapFnv(&line.rect, sizeof(line.rect), h);
        h = WrapFnv(&line.extra_space, sizeof(line.extra_space), h);
        // A line with no text is hashed like one with an empty text. Units are read up to the
        // terminating zero, so colour tags matter here only through what the layout leaves in the
        // line.
        for (const wchar16* c = line.text.get(); c && *c; ++c) h = WrapFnv(c, sizeof(*c), h);
        // One closing byte marks the end of the text, so that its last units cannot be confused
        // with the start of the data that follows.
        h = WrapFnv("", 1, h);
    }
    // The bounds cover the skipped line too, so a layout that measured only its own lines would
    // give another digest.
    return WrapFnv(&layout.bounds, sizeof(layout.bounds), h);
}

// The digests the layout gave when they were taken (see the file's head).
const uint64_t kDigests[] = {
    0x2d6c34824ecff87cull, 0xbf0a7025be022193ull, 0x836b1e6d8dc02f0cull, 0xbf0a7025be022193ull,
    0xc17b38418327bd56ull, 0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x609ae0387079d97dull, 0x620d26f351347a03ull, 0xf779472519cb8166ull, 0xe957c70591496807ull,
    0xbd292042a084cc81ull, 0x2b9e61de1b127924ull, 0x1c105d6937f1c544ull, 0x29c4ba79c1f30522ull,
    0xe6b8fccdbe59e4a8ull, 0xcae0078a982d4066ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x9efa29995b453c89ull, 0xf4aeedd251a41220ull, 0x9c4a602e7aa495adull, 0x2d4625d77bed9d53ull,
    0x664b61ab5e7ccb57ull, 0xbf0a7025be022193ull, 0x8bec100fc234e140ull, 0x2e665b6900e659edull,
    0xcd249fab486728acull, 0xff953f78ffbabd16ull, 0x1c58d1eeec07f6adull, 0x4efca2193ef18a24ull,
    0x17d7826442fbfe22ull, 0x718056b44802cc76ull, 0xbf0a7025be022193ull, 0xccb307b2b6b1ee84ull,
    0xf9451265b8712afeull, 0xcdad501a953f764cull, 0xabd497c464570b02ull, 0x02ab730848ac3e24ull,
    0xfe00a199cfbe28bdull, 0x2d4625d77bed9d53ull, 0x67254b75f8261f39ull, 0x4bcf6282f472eb4dull,
    0xbf0a7025be022193ull, 0x32ddeea333fb550cull, 0x0986952a43253356ull, 0x838e32571d24953cull,
    0xe83ff3fa124f716eull, 0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull, 0xe1e3ca4928051199ull,
    0xc54f3ca8389f6b4bull, 0x2d4625d77bed9d53ull, 0x45c2588e82af50beull, 0x1af36a95764217b0ull,
    0x6076bb2bbcde72e3ull, 0xbf0a7025be022193ull, 0x2860d4b50a0e954cull, 0x8b425d6743d7fb4eull,
    0x036b567b38869123ull, 0x90ebf43b95817884ull, 0x3405c9d965aab6f7ull, 0x9d4b4301bccff0adull,
    0x6073beb7af5aca9dull, 0x947c7fdcd2e70797ull, 0xf72a74bca35f4bedull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0x66a2bd15a60ea67bull, 0x384af02dadd88a96ull, 0x176f5a68eb6a5848ull,
    0xbf0a7025be022193ull, 0x9a1a64fdd25b8333ull, 0xb46346457c18eeedull, 0x95a4e0b3b06673a7ull,
    0x03111c8e62000833ull, 0x5a15a93976fdfe5aull, 0xdf40744c198d4dcfull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0xd02346e6f185528cull, 0x2d4625d77bed9d53ull, 0x5dc0b2d8f017214full,
    0xb3e1fc46c0ed057full, 0xf53e60af019b350full, 0xb5264851a378ca88ull, 0x5f66bf118f8bc72aull,
    0x2d4625d77bed9d53ull, 0x812554002afc4df0ull, 0xbf0a7025be022193ull, 0xb879d6faf1e5ffeaull,
    0xbf0a7025be022193ull, 0xf4249fe7a0a74c04ull, 0x797f2f2d83fe98e8ull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xaf69eba841145111ull, 0x288657bb1183683bull, 0xb96ac54102e5b9e3ull,
    0x8ac3a35d9de09f06ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull,
    0x57d238b541d3ef90ull, 0x5f2450f692a3099dull, 0xbf0a7025be022193ull, 0x0517cd4899248722ull,
    0xbf0a7025be022193ull, 0x5ca78c0b9d15fbd0ull, 0x2a3d339670bd2f4eull, 0x00350e02accadb7full,
    0xb5fc328159fad35eull, 0x19fcfeec1015d12aull, 0xc1ae668f938366f9ull, 0x2d4625d77bed9d53ull,
    0xbf0a7025be022193ull, 0xed22794d70251d9dull, 0x40be3e04d2e01390ull, 0x3705eea1c8266599ull,
    0x9cfb7b72c9b5986bull, 0x8722dff0431fc95dull, 0xbf0a7025be022193ull, 0x695b90356a650460ull,
    0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull, 0xf92c113c096c2cd6ull, 0xbf0a7025be022193ull,
    0xee099678248c2883ull, 0xf9d59c2cd930e74full, 0x4f6bda85ad06a08aull, 0x5ded2cbfbfc9f0ebull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xa3d8efa91f7a2399ull,
    0x2432e652d5928d0bull, 0x6f838284c8c668fcull, 0x30cc65249d5f7877ull, 0x2d4625d77bed9d53ull,
    0x9111e7d592d5be55ull, 0xe0c5823470275e6cull, 0xeccd9feb7d1d87a2ull, 0xbf0a7025be022193ull,
    0x60c81b7965b745eeull, 0x674922132c97f223ull, 0xaa48be189cf5c141ull, 0x057ff7dff4f8acafull,
    0xe85b447b97071930ull, 0x099ef8bb9837f71eull, 0xaf8f37ad1b05276eull, 0x20107a308d02d7fdull,
    0xcfbe65120a8f22d6ull, 0x66f6e4ff11eff649ull, 0x188b7064100968a5ull, 0xbf0a7025be022193ull,
    0x029eb691445ad0b9ull, 0x2d4625d77bed9d53ull, 0x99feee585456cb3cull, 0x4084f6033430bcd2ull,
    0x39b524e9145ecadaull, 0x8c5811d3d488e015ull, 0xfeca652ec41df2c0ull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0x49cef161e04fbdbfull, 0xbf0a7025be022193ull, 0xff46fea2ab82eb28ull,
    0x5737182ce5844c6dull, 0xf80e7892860bcf00ull, 0xaeb23ae9eddbda9bull, 0x3f445be998610c18ull,
    0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull, 0x978f08155b417ba3ull, 0xb60ddda537f1b54bull,
    0xb24f62a04d427341ull, 0xf0dfd0fbaae163e3ull, 0x0f89e339136b273aull, 0xbf0a7025be022193ull,
    0x984b5dee3fcb25beull, 0x2d4625d77bed9d53ull, 0x5dd398779eb696e7ull, 0xbf0a7025be022193ull,
    0xc7881b66fd9e6d76ull, 0x88f80187080c97f6ull, 0x1324c911cfbfb616ull, 0xbf0a7025be022193ull,
    0x765aafda04dd2539ull, 0xe7aaf6205d46d65bull, 0x5982bceb585955d1ull, 0x1d4660af14850508ull,
    0x417610e6c6e88f86ull, 0x2d4625d77bed9d53ull, 0xefcceeb8344c2d57ull, 0xaad834eb4e4b26e7ull,
    0xf07c334632e06d38ull, 0xbf0a7025be022193ull, 0x9b04300fb15d9c22ull, 0xad9f9ab5017a8e69ull,
    0xb9666afc5080b88aull, 0x11ce3dc5a6d9a9b9ull, 0x313c7bf99b1e8ce5ull, 0xbf0a7025be022193ull,
    0x990a319fec2b1f00ull, 0xbd1c04e457e817efull, 0x8edfc25535b2c7e9ull, 0x950c5b32b6be4567ull,
    0x320e0a234841f9ebull, 0xbf0a7025be022193ull, 0x5ecc270694c18d8aull, 0x6a6f190b2c4232edull,
    0x292763194a4405a7ull, 0xa4351f98e46791e0ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x3844047090906de9ull, 0xbf0a7025be022193ull, 0xa8a0b4dcf8c51e74ull, 0x73d1acd7ea641f90ull,
    0x43a01b082aa34444ull, 0x002dd83474a3ddc8ull, 0xbf0a7025be022193ull, 0xdd1da9afab662925ull,
    0xe6eb8edf011d15aaull, 0xe885e9367b03b0fbull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0xc95a898787b5cb82ull, 0x2d4625d77bed9d53ull, 0x1cad2f25e0ca19ddull, 0x2d6f8f67df7aa32dull,
    0xbf0a7025be022193ull, 0xfd792f7156b6e2efull, 0xd80022ae0fe0b6e4ull, 0x23dc2720286a8ad4ull,
    0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull, 0x322805dc309bcd56ull, 0xbf0a7025be022193ull,
    0xd18b1f2e49172bc4ull, 0x06e66376e8366027ull, 0x0ce0e274bcbd06afull, 0x10230bc69a6c322cull,
    0x8ee530585302ff59ull, 0x7849736e5ea0dbeaull, 0x7e38f3e20d330ef7ull, 0x2d4625d77bed9d53ull,
    0xbf0a7025be022193ull, 0x37b1ce3e9e76f3b5ull, 0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xfa92c2874fdc6696ull, 0x2d4625d77bed9d53ull,
    0x2d4625d77bed9d53ull, 0x3e7b0f37746d3e4eull, 0xbf0a7025be022193ull, 0x42ec917b285eac0eull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0xbe4bf1a212d3d72aull, 0x328d107038b874d4ull, 0x060b4383a46a3b8dull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xa21e197b769a965eull,
    0xe0abcaee35ca4c97ull, 0x71973b575c690e85ull, 0xbf0a7025be022193ull, 0x9699916f37c5c178ull,
    0x030a4338ce2ccc19ull, 0xce23dcf1c3167e28ull, 0xa5d88b2fe7f10605ull, 0x1533d5a69a11b89dull,
    0x2860d4b50a0e954cull, 0xbf0a7025be022193ull, 0x3d82c870161ca28cull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xf8c349e871bd4436ull, 0x210bb93a91c03b1cull, 0x1501de1845905448ull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0x70d0cbf6c14cae66ull, 0xe466b5a4c95069d5ull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull, 0x58165f9f47874a88ull,
    0x76b65b69087bcc0full, 0x887e0e572265d2e7ull, 0xeab8e465f11b03c5ull, 0xcc73ba1ef95f95cbull,
    0x6e18283df183655dull, 0xfd390397262a94f3ull, 0xbf0a7025be022193ull, 0x9cfdd3b5eed812fcull,
    0x63dbb4015a5f4bc1ull, 0xc3c90692fd38eebdull, 0x58d498ad9023d2daull, 0xd390bbcf84356594ull,
    0xe274c0a559c6e01cull, 0x912b74d92b07dd84ull, 0x5ea7f743de664068ull, 0x4ef58edf23abd322ull,
    0xb69ecbbbdc91193aull, 0x6768353a7b14b9b8ull, 0xbf0a7025be022193ull, 0x0336ccc42089b904ull,
    0xccef6cc6714397e9ull, 0x2d4625d77bed9d53ull, 0x17b8d9340b83c964ull, 0xbf0a7025be022193ull,
    0x521e258446a46cfbull, 0xb6249fad953e04ccull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xfadde4aa42bcd057ull, 0x4e5ee617f952459cull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xd925673c400015f7ull, 0x4445456456bc0e04ull, 0xe263df56eacb8f22ull,
    0xc01c8a40dd60d593ull, 0x2d4625d77bed9d53ull, 0x8a8be26be2b1fe47ull, 0x196049de48198c16ull,
    0xb942ccd93fcac496ull, 0xe822ebce7132fc21ull, 0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull,
    0x71d6375f008f635aull, 0xa4b1710c5487f95bull, 0xc6ec71e92d16b6c2ull, 0x4fe590e180463690ull,
    0x9e7e9f6f9ea42ae1ull, 0xbf0a7025be022193ull, 0x2f0774f336e0ae58ull, 0x38446d5c9c6115bbull,
    0xa05c98b43dc20815ull, 0xbf0a7025be022193ull, 0x6fe3aff7b04760a6ull, 0xbf0a7025be022193ull,
    0x23a52cbb7653c009ull, 0x0d1e64fc0978f5f0ull, 0xbad5208dbd2f127eull, 0x2de358eb8b78dbfaull,
    0x8ca4fc35ad6de86bull, 0xbf0a7025be022193ull, 0x0f61f2559d588dceull, 0x17558baa755dd3bbull,
    0xbf0a7025be022193ull, 0x0307f024f26565a7ull, 0x2473b70d4b1a914aull, 0xc90e9f224fc9e48aull,
    0x2903daee0d65afc1ull, 0xbf0a7025be022193ull, 0x1024fd3418ca8a00ull, 0xbf0a7025be022193ull,
    0xc5acaaf07eaed4d2ull, 0xbf0a7025be022193ull, 0x51420dfc1a0c4d56ull, 0x578809897146db2eull,
    0x36764cd6dac2499aull, 0x4e2b3331df8f5df4ull, 0x68f721fd72fefbaeull, 0xbf0a7025be022193ull,
    0x31c5aa3e8567ed7dull, 0xcffac166ea25cff6ull, 0xa2e29c641756bf63ull, 0x571e64b63c2d1f8aull,
    0x631bd9605fbb8501ull, 0xea27d3963a21778bull, 0xa44aa67b2709f809ull, 0xbf0a7025be022193ull,
    0x8dde0dcb8b50e2cdull, 0x82b544131871db1cull, 0xc916b522fcdf8a0full, 0x3ddbdcee05430774ull,
    0x446561e35585770full, 0x96982664bebde426ull, 0xafbc3af6e4bbe72cull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xc35cdfdc5ba2576cull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull, 0x7a2000af6a4a7448ull, 0xa9400c3d234b49e3ull,
    0x01455420e2b98e36ull, 0x67eb216ba9b9c5a3ull, 0x425f036e62b8e99bull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xcc3e61eda2c4aa6cull, 0xbf0a7025be022193ull, 0xc8a60e3c937880b8ull,
    0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull, 0xd8a61191b21ac840ull, 0xbf0a7025be022193ull,
    0x63dbea5d78186183ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xe61cef0f340b3085ull,
    0xbf0a7025be022193ull, 0x0b5d8f31fbd6eeb9ull, 0x7043474e49331ed6ull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0x3e785fe2aa8727adull, 0xbf0a7025be022193ull, 0xb2bd45b6f8f0fee9ull,
    0xf3ea79dba5449d60ull, 0x9f29acc0f6138206ull, 0x871e4d7b6c9a45caull, 0x2d4625d77bed9d53ull,
    0xbf0a7025be022193ull, 0x35b80c3866585c92ull, 0x2d4625d77bed9d53ull, 0xaaa3975c2922df31ull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xdb077b001c8ed474ull, 0x196c6c327fe93044ull,
    0x69f30cb34da0fee2ull, 0x29bb89fb2702cb32ull, 0x08d3167329cfd0e9ull, 0xfb8d50954d07d1efull,
    0x9a514b24bd6f3749ull, 0x4c3c428d5094fb3aull, 0x2d4625d77bed9d53ull, 0x7beffef60328bc1full,
    0x44c9b7d7a0629c2aull, 0x0655daeab217a85cull, 0xbf0a7025be022193ull, 0x5cb1286457788c9eull,
    0x2d4625d77bed9d53ull, 0xfbd958142d50d9b0ull, 0x82d4a2a3bd7cdb8eull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0x7bb95920d3c04843ull, 0x37940385167327f9ull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0x63ac106b5bd7be73ull, 0x2f34c941a3bca37aull, 0x2d4625d77bed9d53ull,
    0xbf0a7025be022193ull, 0x0a09f9c3864562f1ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x3ad57d9e1c99fe3aull, 0x521c4f05f2f216c2ull, 0x4c43cc7c5db2d3daull, 0x799412323a3fd458ull,
    0xf1ce3a172cbf444dull, 0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull, 0xe61c79774eb18bd0ull,
    0xbf0a7025be022193ull, 0x330c78dc957d9994ull, 0x26a78e09e6299fdeull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0x73f637bde3eb2768ull, 0x00170c6ad8d8d336ull, 0xbf0a7025be022193ull,
    0x87f79c0ab3be5f8aull, 0xbce11c0e6d9ec997ull, 0xbf0a7025be022193ull, 0xd112482ea79b0938ull,
    0xbf0a7025be022193ull, 0xf4bf727445b6fa5cull, 0x8cd39f30ea177f5dull, 0xbf0a7025be022193ull,
    0x0613e26e09149413ull, 0x2d4625d77bed9d53ull, 0xb3371e8eb31115b0ull, 0xaf8b9ffc9849b0e1ull,
    0x6fd4eecde11a8aebull, 0xbf0a7025be022193ull, 0x82f3c0306e539a60ull, 0x71d520a512bdd288ull,
    0x2c6525db7d9c834cull, 0x3590f6ba84ddecf6ull, 0x40c25e6bc63561f7ull, 0x3480afe20d043c97ull,
    0xbf0a7025be022193ull, 0x4440b9bedb9ae898ull, 0x5445ce1f06eaef93ull, 0x2d4625d77bed9d53ull,
    0x5e3b2fffc6ac4c48ull, 0xdb8a318c006352c6ull, 0xe9cfce788d81a3e4ull, 0x4abcc7abbaac5256ull,
    0xbf0a7025be022193ull, 0x65fbc0ccdc43a22dull, 0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull,
    0x2ee0baefc3de0358ull, 0x16cd38982ed23f88ull, 0xe44c39108ba48f76ull, 0x7b9bfa01326f3a57ull,
    0x2d4625d77bed9d53ull, 0x8353596ea722335dull, 0xba5f30f51c0f6a09ull, 0x91ec9f06e81a0ebcull,
    0x2d4625d77bed9d53ull, 0x93d3e4765622bcd7ull, 0xbf0a7025be022193ull, 0x5b8468a8de8cf52dull,
    0xcb28d9f336bd95beull, 0x4f64f97ed3b19f38ull, 0x5f0b5c3bd4acc591ull, 0x917ea991910484eeull,
    0x79067300df0145d9ull, 0x17fb2f7f5a0e547bull, 0xc56fc20c0804970full, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0x37e88f2fdc1deea6ull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull, 0x0aea9e6a525683e8ull, 0x32e74c31c724c201ull,
    0x001d0c70fb199d22ull, 0xfd09ca0c2ea26fd8ull, 0x4d2ef5ef7eee4dd6ull, 0x85a0acff22cb67adull,
    0xc1230be128a560bfull, 0xbef034acffc6d040ull, 0xbf0a7025be022193ull, 0x430af1d4da3e2b51ull,
    0xd98f1e57cad64e19ull, 0xd96739dcbf781ce3ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x82a0a2de139649a4ull, 0x947565b57e09dff5ull, 0x5da40c8d0f324e9aull, 0x3cf1a54b51014094ull,
    0x6c7d82ad724f13b9ull, 0xa9c1a6e7c6d913afull, 0xbb83318b0dd829ccull, 0xbf0a7025be022193ull,
    0xcb6d14bc391a3143ull, 0x40d24c44e662f4f2ull, 0x4400cd4274aa17e2ull, 0x2860d4b50a0e954cull,
    0x2ee730d1742a6745ull, 0xe6d25fba9be6f8eeull, 0x2d4625d77bed9d53ull, 0x82627b33c26bafdbull,
    0xc4cd36ef8fb9e6b2ull, 0x2d4625d77bed9d53ull, 0x1c1c5125a7d3f592ull, 0x2d4625d77bed9d53ull,
    0xd3b8dbad08a3dae3ull, 0x32e3bd3b39b86c14ull, 0xe35b0cdb8875366bull, 0xb62af7c78d232d68ull,
    0xf56e856cabad1a33ull, 0xbf0a7025be022193ull, 0x20adadf648eedca0ull, 0x8e796c16c0b45124ull,
    0xbdd3e300eb970386ull, 0xca19005a9336c464ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0xdba46d730919be5full, 0x93639f29538f8aa4ull, 0xbea5c6f4cd70c27dull, 0x69f775fc56f98948ull,
    0xbf0a7025be022193ull, 0x2a9062cef27640a0ull, 0x3cdc9c8f353f1acfull, 0xbef3c5edf87a2a5aull,
    0xbf0a7025be022193ull, 0xf9ecfb4497ac3e41ull, 0xbf0a7025be022193ull, 0xdefe4e13a78eb039ull,
    0x9a33ecbf02d7c349ull, 0x00ca40470eee366cull, 0x6e38f17c5b04bb10ull, 0xeb42b99d3a8f1edcull,
    0x73918ee111d68b40ull, 0x50efe6cd6dba5c56ull, 0x1830a226f87feaceull, 0x8288a63c0ec2a6a1ull,
    0x8cfb98dfbcd9870cull, 0x6382361628314dbdull, 0x98a931a387337718ull, 0xbe4cd8b601bb1c73ull,
    0xb67775a6eaec3ebbull, 0xc5a69887702ba74full, 0x2b56b9c4be459cdcull, 0x21596db9d248ca43ull,
    0xad982fdaa3203fbaull, 0x2d4625d77bed9d53ull, 0x06d29f4a2092d7c9ull, 0x2d4625d77bed9d53ull,
    0x2d4625d77bed9d53ull, 0x3d1deadb6915f0a8ull, 0x944079a9bb69ec89ull, 0xbb5ce947d19640a6ull,
    0x1738215e5fba0b2dull, 0x8a084b95ca41fd3dull, 0x9ac2129b04276ca9ull, 0x3100859ec7ae4267ull,
    0xaede8e49b4184b65ull, 0x830d853f043b0fdeull, 0x35e96cbbcc474693ull, 0x2d4625d77bed9d53ull,
    0x64068c054cfdb5faull, 0xabf8c349ac04fc00ull, 0x8ccc2907624849bfull, 0xa40009e37d4a3df6ull,
    0x96c72cc6aa342384ull, 0xcbafa1127d79c389ull, 0x787d041c66cb8071ull, 0x9c64474a5fcd344aull,
    0x566abefe3db2ffc1ull, 0x859885f448db303aull, 0x2d4625d77bed9d53ull, 0x49cad0134e402550ull,
    0xe77af7406acbb1e7ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x304f68ecebcb1ee5ull, 0x45818fa79fab3c6cull, 0xbf0a7025be022193ull, 0x957be79bf93f5051ull,
    0xbf0a7025be022193ull, 0xb9dff17321abaff9ull, 0xe3f02299f3cc60aeull, 0xbf0a7025be022193ull,
    0x207357da4c28859aull, 0xbf0a7025be022193ull, 0xf34255b530fe3426ull, 0x2d7500eb71d446e6ull,
    0x595e6e04fc814328ull, 0xeec160e542f1ab0dull, 0xe3ccc4830a135642ull, 0xbf0a7025be022193ull,
    0xee5935350cfd44a9ull, 0xd46e12c158e44959ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x5c95068b7d939d51ull, 0x40431d7d7d537bb0ull, 0xc23926c8f409c0f6ull, 0x9465b63a34278403ull,
    0xbf0a7025be022193ull, 0xe03589e5d90c5a55ull, 0x6a8f0d33994ed729ull, 0x4bb7f586f3f8c44bull,
    0x2c6ca625d1316e13ull, 0xb1a5db339e98d276ull, 0x9fd94e0166b7d48aull, 0xbf0a7025be022193ull,
    0x48b59e602cff6815ull, 0x97ebc2de29ea9ea9ull, 0x845807a6922d2259ull, 0xdbb0c6855ff37921ull,
    0x97b8979b027c96bfull, 0xf79391314408dabdull, 0x93f2bec1108d700aull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xbee72f1d3a4ecd93ull, 0x7080295886966398ull, 0xe6f09d883f2a53c4ull,
    0xbf0a7025be022193ull, 0xfca16bb63c50d438ull, 0xb088944f638ec71eull, 0xf1172ce15be7e45bull,
    0xb0169b294ebfe85full, 0xa5dadd139bb4664bull, 0x7b27fa5293edb8d8ull, 0x2d4625d77bed9d53ull,
    0xafd6d74023a7d93aull, 0x2d4625d77bed9d53ull, 0xe5cfa8e5dfa34334ull, 0x4c40f851471340f6ull,
    0xda8e2e884614e833ull, 0x2a7665fa4301af12ull, 0x8bd3cf54351c0630ull, 0xbf0a7025be022193ull,
    0xda89f34fe2eacd1aull, 0x8eb40bfc8f0996f8ull, 0x435417687bd2c1f9ull, 0xbf0a7025be022193ull,
    0xbf0a7025be022193ull, 0xbf0a7025be022193ull, 0x91a62c2abdf6bf9aull, 0x1aba347c0888d6cbull,
    0xbf0a7025be022193ull, 0x6f962563e68ed352ull, 0xaa245750e3fc9e4eull, 0x5b13bfa36f02fe67ull,
    0xe38c82a3f9de3c8eull, 0xeb85ec76d38e1b26ull, 0x2d4625d77bed9d53ull, 0xbf0a7025be022193ull,
    0x2d4625d77bed9d53ull, 0xce8e6edc15718c54ull, 0xc10a992a9087ef7dull, 0xbf0a7025be022193ull,
    0x3a922b9e4f890bacull, 0xbc8402c164ad5a3dull, 0x3f5a7689f7f9004aull, 0xbf0a7025be022193ull,
    0x5c2536f0317c332full, 0x16b2549cdc062ea4ull, 0x2d4625d77bed9d53ull, 0x23818483474c6772ull,
    0xbf0a7025be022193ull, 0xf1b125a22ed8bfe0ull, 0xbf0a7025be022193ull, 0xbf0a7025be022193ull,
    0x49b9e98bc56e4df4ull, 0xe654e7034286b40eull, 0xbf0a7025be022193ull, 0xccc4d40c99273697ull,
    0x1aa1830dfe856851ull, 0x3013712830789a99ull, 0x37a8eabe8d4a4019ull, 0x09591b7c224421e0ull,
    0xff8ded97f5e21754ull, 0xe4077864039c7dedull, 0xbf0a7025be022193ull, 0x3f97318c6abc917aull,
    0x16aa5d7d464237cbull, 0x656a808a6175acebull, 0x1255c11ab9ad6701ull, 0x2ab5a40b29aff5d4ull,
    0x2d4625d77bed9d53ull, 0xf5f9fec9fedcf364ull, 0xa460c51f9dc5adb8ull, 0x3929dc04e5002cadull,
    0xbf0a7025be022193ull, 0x1ff68a8426a5aa61ull, 0xbf0a7025be022193ull, 0x2d4625d77bed9d53ull,
    0x1f038b35e1a1c8beull, 0xb5169ad4f08078ccull, 0xa6196f91e77e0b14ull, 0x7602f7f919d5beeaull,
    0x97e33c893bd88eceull, 0x0afa58a685a25034ull, 0x20cc716ff30e28a4ull, 0x81a193aefbf7fc78ull,
    0xc4aae7296b3c4356ull, 0x6dfe2305cb1e7deeull, 0x8ed7981e72cdcdf0ull, 0xee79d472139cf8a6ull,
    0xf2b9b8626c663390ull, 0x0440470fccf781eeull, 0xb469febea6c68621ull, 0x96ee1002c988b726ull,
    0xfbae248138d34130ull, 0x7a1586def5c2c072ull, 0x87eb631b76ba0742ull, 0x884a38d556ebeaa6ull,
    0xfd01805478a93b2eull, 0xa5e35a973d2516f0ull, 0x78e5d22fa0b6ab18ull, 0xa12b49b8c80cf66dull,
    0x9d886393ea1b84deull, 0xbda19a7eddd59968ull, 0x3101af7032b3c6aeull, 0x9c624b299663f037ull,
    0xbb83df336f199ef8ull, 0xdf407a2a94053d2cull, 0xc6a7a1345b275396ull, 0xa5af9c50b3d35c16ull,
    0x6402b34e5916c370ull, 0xedeefbb8f28cb399ull, 0xec3893049e908046ull, 0x136639a35f6add5cull,
    0x56fb08c33194bfc4ull, 0x792ea821fcda86bcull, 0xbc0efd253c937f5cull, 0xad09662155780df6ull,
};

// Lays out 800 generated cases and compares one digest for each. All choices come from a single
// random sequence, so a number drawn more or less in one case shifts everything after it and
// changes the later digests.
TEST(GuiWrapDigests, SeededTextsLayOutAsPinned)
{
    const std::vector<uint8_t>& built_in = tvk::SystemFontImage();
    // The font images are held by names declared before the fonts, so the pointers handed to the
    // fonts below stay valid for as long as the fonts live.
    const std::vector<uint8_t> proportional = WrapProportionalFont();
    ASSERT_FALSE(proportional.empty());
    // Even cases use the built-in font at index 0 and odd cases the proportional one at index 1.
    const std::unique_ptr<CharManager> fonts[] = {
        std::make_unique<CharManager>(0, 64, 64, nullptr, built_in.data(), uint32_t(built_in.size())),
        std::make_unique<CharManager>(0, 64, 64, nullptr, proportional.data(), uint32_t(proportional.size())),
    };
    // The first width and height are rarely picked: nothing fits there.
    const float widths[] = {1.0f, 20.0f, 57.3f, 150.0f, 150.0f, 333.3f, 333.3f, 600.0f, 600.0f, 1e6f};
    // Repeated entries raise the chance of a size: 1e5 fills three of the seven usual places. The
    // picks below count these entries by hand, 1 + 9 widths and 1 + 7 heights, so a longer or
    // shorter array needs new divisors there.
    const float heights[] = {5.0f, 16.0f, 40.0f, 100.5f, 100.5f, 1e5f, 1e5f, 1e5f};
    const float sizes[] = {10.0f, 16.0f, 7.25f, 23.0f};

    // Only the variable's presence counts, so any value turns printing on. The comparison still
    // runs afterwards, and a run that prints new digests fails against the old table.
    const bool print = std::getenv("TVK_PRINT_WRAP_DIGESTS") != nullptr;
    // The standard fixes this generator's output for a given seed, and the cases take plain
    // remainders of it, since the results of the library's distributions may differ between
    // implementations.
    std::mt19937 random(4747);
    std::vector<uint64_t> digests;
    size_t multi_line = 0;  // cases of several lines: the table is no list of empty layouts
    for (int n = 0; n < 800; ++n) {
        const CharManager* font = fonts[n % 2].get();
        // The last 40 cases are single lines of at least 1000 to 1059 units, which places their
        // ends about the line buffer's limit.
        std::u16string text = n < 760 ? WrapText(random) : WrapLongLine(1000 + random() % 60, random);
        // The first text is emptied only after it was generated, so the numbers it used stay used
        // and the other cases are unaffected. This guarantees one case with no text at all.
        if (n == 0) text.clear();
        // Only the left and top edges are set here, -3 to 3 and 0 to 4. The right and bottom are
        // worked out in the layout call, from these and the chosen size.
        const VECTOR4 rect(float(random() % 7) - 3.0f, float(random() % 5), 0.0f, 0.0f);
        // One time in sixteen this is the first entry, 1 wide, and otherwise one of the other
        // nine. The long lines draw no number for it and get a width they cannot fill, so that the
        // buffer and not the rectangle limits them.
        const float width = n < 760 ? widths[random() % 16 ? 1 + random() % 9 : 0] : 1e7f;
        const float height = n < 760 ? heights[random() % 16 ? 1 + random() % 7 : 0] : 100.0f;
        // Two independent choices are packed into one value: 0 to 2 from bit 16 upwards and 0 to 3
        // in the low bits, which makes twelve combinations.
        const uint32_t align = (random() % 3) << 16 | random() % 4;
        const float size = sizes[random() % 4];
        WrapResult layout;
        // Some lists already hold a line: the layout appends, and the bounds take in every line.
        const size_t first_line = random() % 5 == 0 ? 1 : 0;
        if (first_line) {
            layout.lines.emplace_back();
            const wchar16 held[] = {'h', 0};
            // The held line's left and top of -5 lie outside every generated rectangle, whose
            // least origin is -3 and 0. Bounds that ignored it would therefore come out different.
            layout.lines.back().Init(VECTOR4(-5, -5, 1, 1), held, 1, 0.0f);
        }
        // The text goes in as a bare pointer and ends at its first zero, which is why the
        // generators keep zeros out. Both lists are appended to, and the bounds come back through
        // the last argument.
        guiWrapMultiLine(layout.lines, layout.icons, reinterpret_cast<const wchar16*>(text.c_str()), font, align,
                         VECTOR4(rect.x, rect.y, rect.x + width, rect.y + height), size, &layout.bounds);
        // The digest reads the lines' texts, so it has to be taken before the release below.
        digests.push_back(WrapDigestOf(layout, first_line));
        // Counts the cases where the layout itself added at least two lines; the held line is not
        // one of them.
        if (layout.lines.size() > first_line + 1) ++multi_line;
        guiWrapRelease(layout.lines, layout.icons);
    }

    if (print) {
        // Prints four digests to a row in the form of the table above, zero-padded to sixteen
        // digits, so that the output can replace its contents.
        for (size_t k = 0; k < digests.size(); ++k)
            std::printf("0x%016llxull,%s", static_cast<unsigned long long>(digests[k]), k % 4 == 3 ? "\n" : " ");
        std::printf("\n");
    }
    // More than 200 of the 800 cases must have several lines. Without this, a change to the
    // generators could leave mostly empty or one-line layouts, and digests taken anew would pin
    // very little.
    EXPECT_GT(multi_line, digests.size() / 4);
    // This has to stop the test rather than just report, because the loop below uses the same
    // index for both lists and would read past the end of a shorter table.
    ASSERT_EQ(digests.size(), sizeof(kDigests) / sizeof(kDigests[0]));
    // Mismatches are all counted, but only the first ten are reported by case number, which keeps
    // a change that touches every layout from flooding the output. An even number points to the
    // built-in font and an odd one to the proportional font.
    size_t mismatches = 0;
    for (size_t k = 0; k < digests.size(); ++k)
        if (digests[k] != kDigests[k] && ++mismatches <= 10) ADD_FAILURE() << "case " << k << " laid out differently";
    // Gives the full count, including the mismatches past the tenth that were not listed.
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
