/*
 * Checks how addresses are cut into parts, which texts count as having a scheme or as web
 * addresses, and how an IPv6 host loses its brackets. Splitting needs "://", while HasUrlScheme is
 * content with a scheme and its colon, so "https:/x" has a scheme but is no web address.
 */
#include "util/url.h"

#include <gtest/gtest.h>

namespace tvsched {
namespace {

TEST(UrlTest, SplitsAnAddressAsWritten) {
  const struct {
    std::string_view url;
    std::string_view scheme, authority, host;
    std::optional<std::string_view> port;
    std::string_view rest;
  } kCases[] = {
      {"http://www.ntvplus.ru/tv/?ch=1",
       "http",
       "www.ntvplus.ru",
       "www.ntvplus.ru",
       {},
       "/tv/?ch=1"},
      {"HTTPS://Site.RU:8443", "HTTPS", "Site.RU:8443", "Site.RU", "8443", ""},
      {"http://host?q=a/b", "http", "host", "host", {}, "?q=a/b"},
      {"http://host#top", "http", "host", "host", {}, "#top"},
      {"http://host:/x", "http", "host:", "host", "", "/x"},
      {"http://[::1]/x", "http", "[::1]", "[::1]", {}, "/x"},
      {"http://[::1]:81", "http", "[::1]:81", "[::1]", "81", ""},
      {"http://a:b@host:82/", "http", "a:b@host:82", "host", "82", "/"},
      {"http://a@b@host/x@y", "http", "a@b@host", "host", {}, "/x@y"},  // the last "@" of the
      {"http://", "http", "", "", {}, ""},                              // authority counts
      {"file:///etc/passwd", "file", "", "", {}, "/etc/passwd"},
  };
  for (const auto& c : kCases) {
    const std::optional<UrlParts> parts = SplitUrl(c.url);
    // Leaves the test at once when there are no parts, since the checks below dereference them.
    ASSERT_TRUE(parts) << c.url;
    EXPECT_EQ(parts->scheme, c.scheme) << c.url;
    EXPECT_EQ(parts->authority, c.authority) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->rest, c.rest) << c.url;
  }
  // The user part ends at the last "@" of the authority and is not in hostAndPort.
  EXPECT_EQ(SplitUrl("http://a@b@host/x")->hostAndPort, "host");
  EXPECT_FALSE(SplitUrl("www.ntvplus.ru/tv"));
  // A scheme followed by a single slash is not enough to split.
  EXPECT_FALSE(SplitUrl("about:/programme/1"));
}

TEST(UrlTest, SchemesAndWebAddresses) {
  const struct {
    std::string_view text;
    bool scheme, web;
  } kCases[] = {
      {"http://x", true, true},
      {"HtTpS://x", true, true},
      {"svn+ssh://x", true, false},
      {"mailto:a@b", true, false},
      {"file:///etc/passwd", true, false},
      {"https:/x", true, false},
      {"/programme/1", false, false},
      {"1http://x", false, false},
      {"ht\xC0tp://x", false, false},  // a letter of CP1251 is no letter of a scheme
      {"", false, false},
      {"http", false, false},
  };
  // A scheme starts with a letter and may hold "+", so "svn+ssh" passes and "1http" fails. A web
  // address needs http or https, in either case, with both slashes.
  for (const auto& c : kCases) {
    EXPECT_EQ(HasUrlScheme(c.text), c.scheme) << c.text;
    EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
  }
}

TEST(UrlTest, AnIpv6HostLosesItsBrackets) {
  EXPECT_EQ(UnbracketedHost("[::1]"), "::1");
  EXPECT_EQ(UnbracketedHost("[]"), "");
  EXPECT_EQ(UnbracketedHost("127.0.0.1"), "127.0.0.1");
  // Brackets go only as a pair; an unclosed one stays.
  EXPECT_EQ(UnbracketedHost("[::1"), "[::1");
}

}  // namespace
}  // namespace tvsched
