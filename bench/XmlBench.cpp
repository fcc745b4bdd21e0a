// XML parsing throughput: our reader against libxml2's xmlReadMemory on the same generated 5 MB
// template document. Both build a full tree (comments kept) and free it in every iteration.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "files/XMLClass.h"
#include "support/XmlFixtures.h"

namespace {

constexpr size_t kDocumentBytes = 5u << 20;

const std::string& Document()
{
    static const std::string text = tvk::test::MakeTemplateDocument(kDocumentBytes);
    return text;
}

void OursParse5MB(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        XMLClass document;
        uint32_t result = document.Read(text, tvk::kXmlKeepComments);
        if (result != 0) state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(document.GetFirstElement());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void PeerParse5MB(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        xmlDocPtr document = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_NONET);
        if (!document) state.SkipWithError("libxml2 did not parse the document");
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(OursParse5MB)->Name("ours:xml/parse5MB")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerParse5MB)->Name("peer:xml/parse5MB")->Unit(benchmark::kMillisecond);
