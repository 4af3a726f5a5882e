#include "page/page_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "page/curl_http_client.h"
#include "support/outline.h"
#include "support/test_http_server.h"

namespace tvsched {
namespace {

using httplib::Request;
using httplib::Response;

class PageLoaderTest : public ::testing::Test {
 protected:
  DomNode Load(const std::string& path, HttpTimeouts timeouts = {5, 1, 10}) {
    CurlHttpClient client(timeouts);
    PageLoader loader(client, cancel_);
    return loader.LoadPage(server_.Url(path), kCodePageUtf8);
  }

  TestHttpServer server_;
  std::atomic<bool> cancel_{false};
};

TEST_F(PageLoaderTest, EmptyAnswersAreTriedThirtyTimes) {
  server_.server().Get("/empty",
                       [](const Request&, Response& res) { res.set_content("", "text/html"); });
  server_.Start();
  EXPECT_TRUE(Load("/empty").empty());
  EXPECT_EQ(server_.targets().size(), 30u);
}

TEST_F(PageLoaderTest, ACancelBeforeTheFirstTryLoadsNothing) {
  server_.server().Get(
      "/page", [](const Request&, Response& res) { res.set_content("<p>x</p>", "text/html"); });
  server_.Start();
  cancel_ = true;
  EXPECT_TRUE(Load("/page").empty());
  EXPECT_TRUE(server_.targets().empty());
}

TEST_F(PageLoaderTest, ServerErrorsAreRetriedAndOtherStatusesGiveTheirBody) {
  int calls = 0;
  server_.server().Get("/flaky", [&](const Request&, Response& res) {
    res.status = ++calls == 1 ? 503 : 200;
    res.set_content(calls == 1 ? "<p>busy</p>" : "<p>fine</p>", "text/html");
  });
  server_.server().Get("/missing", [](const Request&, Response& res) {
    res.status = 404;
    res.set_content("<p>not here</p>", "text/html");
  });
  server_.Start();
  EXPECT_EQ(Outline(Load("/flaky")), "BODY\n  P\n    #text \"fine\"\n");
  EXPECT_EQ(Outline(Load("/missing")), "BODY\n  P\n    #text \"not here\"\n");
  EXPECT_EQ(server_.targets().size(), 3u);
}

TEST_F(PageLoaderTest, ALargePageComesBackWhole) {
  const std::string text(300 * 1024, 'x');
  server_.server().Get("/large", [&](const Request&, Response& res) {
    res.set_content("<p>" + text + "</p>", "text/html");
  });
  server_.Start();
  EXPECT_EQ(NodeValue(Load("/large").FirstChild().FirstChild()), text);
}

TEST_F(PageLoaderTest, BlanksAndEightBitBytesArePercentEncoded) {
  server_.server().Get(R"(/tv/lite\.xl)", [](const Request&, Response& res) {
    res.set_content("<p>ok</p>", "text/html");
  });
  server_.Start();
  EXPECT_FALSE(Load("/tv/lite.xl?channel=3460&day=21. 5.2010&x=\xD0\xAF").empty());
  EXPECT_EQ(server_.targets(),
            std::vector<std::string>{"/tv/lite.xl?channel=3460&day=21.%205.2010&x=%D0%AF"});
}

TEST_F(PageLoaderTest, RedirectsAreFollowedToHttpOnly) {
  server_.server().Get("/hop", [](const Request&, Response& res) { res.set_redirect("/page"); });
  server_.server().Get("/page", [](const Request&, Response& res) {
    res.set_content("<p>arrived</p>", "text/html");
  });
  server_.server().Get(
      "/file", [](const Request&, Response& res) { res.set_redirect("file:///etc/passwd"); });
  server_.server().Get(
      "/gopher", [](const Request&, Response& res) { res.set_redirect("gopher://127.0.0.1/"); });
  server_.Start();
  EXPECT_EQ(Outline(Load("/hop")), "BODY\n  P\n    #text \"arrived\"\n");
  EXPECT_TRUE(Load("/file").empty());
  EXPECT_TRUE(Load("/gopher").empty());
}

TEST_F(PageLoaderTest, OnlyWebAddressesAreFetched) {
  struct CountingClient : HttpClient {
    void Fetch(const std::string&, std::string& body) override {
      ++calls;
      body = "<p>x</p>";
    }
    int calls = 0;
  } client;
  PageLoader loader(client, cancel_);
  for (const char* url : {"about:/tv/x", "file:///etc/passwd", "javascript:x", "ftp://h/", ""}) {
    EXPECT_TRUE(loader.LoadPage(url, kCodePageUtf8).empty()) << url;
  }
  EXPECT_EQ(client.calls, 0);
  EXPECT_FALSE(loader.LoadPage("HTTP://h/", kCodePageUtf8).empty());
  EXPECT_EQ(client.calls, 1);
}

TEST_F(PageLoaderTest, LoadsShareOneConnection) {
  server_.server().Get(R"(/page\d)", [](const Request&, Response& res) {
    res.set_content("<p>x</p>", "text/html");
  });
  server_.Start();
  CurlHttpClient client({5, 1, 10});
  PageLoader loader(client, cancel_);
  for (const char* path : {"/page1", "/page2", "/page3"}) {
    EXPECT_FALSE(loader.LoadPage(server_.Url(path), kCodePageUtf8).empty());
  }
  EXPECT_EQ(server_.connections(), 1u);
}

TEST_F(PageLoaderTest, AStalledTransferIsAbandonedAndTriedAgain) {
  std::atomic<int> calls{0};
  server_.server().Get("/slow", [&](const Request&, Response& res) {
    if (++calls == 1) {
      res.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
        sink.write("<p>partial", 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        return false;
      });
    } else {
      res.set_content("<p>second try</p>", "text/html");
    }
  });
  server_.Start();
  EXPECT_EQ(Outline(Load("/slow")), "BODY\n  P\n    #text \"second try\"\n");
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tvsched
