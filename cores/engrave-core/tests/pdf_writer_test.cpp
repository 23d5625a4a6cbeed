/*
 * Checks the PDF writer from single tokens up to a whole file. Strings and reals are compared as
 * written text, then content operations are encoded with their operands in front of the operator,
 * and last a document is serialized and its cross-reference table followed back to the objects.
 * Encoding and serializing return either bytes or an error, so each result is tested before it is
 * read. The last test also needs qpdf on the machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engrave_core/content_ops.hpp"
#include "engrave_core/pdf_document.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace engrave_core;

TEST(PdfLiteralString, EscapesDelimitersAndNonPrintableBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Bytes outside printable ASCII become three-digit octal escapes, so a digit that follows cannot
  // be read as part of one. The case with a NUL passes its length of 5, because a plain C string
  // would end at the NUL.
  const Case cases[] = {
      {"Groove (take 2)", "(Groove \\(take 2\\))"},
      {"a\\b", "(a\\\\b)"},
      {"))((", "(\\)\\)\\(\\()"},
      {"line\nbreak\r", "(line\\012break\\015)"},
      {"caf\xC3\xA9", "(caf\\303\\251)"},
      {std::string("nul\0x", 5), "(nul\\000x)"},
      {"", "()"},
  };
  for (const Case& c : cases) {
    std::string out;
    pdf::write_literal_string(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(PdfReal, PlainDecimalWithoutExponentOrTrailingZeros) {
  struct Case {
    float in;
    const char* out;
  };
  // PDF numbers have no exponent form, so 1e20f is written out as the float's exact value.
  // Fractions are rounded to four places, which turns 1e-7 into 0, and negative zero loses its
  // sign.
  const Case cases[] = {
      {595.0f, "595"}, {0.0f, "0"}, {-0.0f, "0"}, {0.7f, "0.7"}, {-4.5f, "-4.5"},
      {0.5522848f, "0.5523"}, {1e-7f, "0"}, {1e20f, "100000002004087734272"},
  };
  for (const Case& c : cases) {
    std::string out;
    pdf::write_real(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(PdfContent, RejectsNonFiniteOperandNamingTheOperator) {
  ContentOps ops;
  push_filled_rect(ops, 1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f, 3.0f);
  auto bytes = encode_content(ops);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(message(bytes.error()), "content operand of `re` is not a finite number");
}

TEST(PdfContent, OperandsPrecedeTheOperator) {
  ContentOps ops;
  begin_marked_content(ops, "Tempo");
  push_text_run(ops, "a(b)", 42.0f, 774.0f, "F1", 10.0f);
  end_marked_content(ops);
  auto bytes = encode_content(ops);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "/Tempo BMC\nBT\n/F1 10 Tf\n42 774 Td\n(a\\(b\\)) Tj\nET\nEMC\n");
}

TEST(PdfDocument, ReservedObjectLeftUnsetFailsSerialization) {
  pdf::Document doc("1.5");
  // The reserved object takes number 1 and the added one number 2, so the message must name the
  // one without a value.
  doc.reserve();
  doc.add(pdf::Object(1));
  auto bytes = doc.serialize();
  ASSERT_FALSE(bytes);
  EXPECT_EQ(message(bytes.error()), "object 1 was reserved but never written");
}

// Every xref entry must point at the first byte of "n 0 obj"; a wrong offset is what readers
// silently repair and qpdf reports.
TEST(PdfDocument, XrefOffsetsPointAtObjects) {
  pdf::Document doc("1.5");
  // Page and page tree refer to each other. Reserving the tree's number first gives the page a
  // Parent to point at, and set() fills the tree in once the page's reference exists.
  const auto tree = doc.reserve();
  const auto page = doc.add(pdf::Dict{{"Type", pdf::Name{"Page"}}, {"Parent", tree},
                                      {"MediaBox", pdf::Array{0, 0, 595.0f, 842.0f}}});
  ASSERT_TRUE(doc.set(tree, pdf::Dict{{"Type", pdf::Name{"Pages"}}, {"Kids", pdf::Array{page}}, {"Count", 1}}));
  const auto catalog = doc.add(pdf::Dict{{"Type", pdf::Name{"Catalog"}}, {"Pages", tree}});
  doc.set_trailer(pdf::Dict{{"Root", catalog}});
  auto bytes = doc.serialize();
  ASSERT_TRUE(bytes);
  const std::string& s = *bytes;
  const auto xref = s.find("xref\n0 4\n");
  ASSERT_NE(xref, std::string::npos);
  for (int n = 1; n <= 3; ++n) {
    // The matched header is 9 bytes long and is followed by 20-byte entries, the first for the
    // free object 0. Object 1's entry therefore starts at xref + 29, and its first ten digits are
    // the offset.
    const std::string entry = s.substr(xref + 9 + 20 * n, 20);
    const auto offset = std::stoul(entry.substr(0, 10));
    EXPECT_EQ(s.compare(offset, 8, std::to_string(n) + " 0 obj\n"), 0) << n;
  }
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "t.pdf", s);
  auto check = tolvane_testing::run("qpdf --check " + tolvane_testing::shell_quote((dir / "t.pdf").string()));
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}
