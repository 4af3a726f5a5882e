/*
 * Names a page's place in the store and turns a fetched body into a tree, choosing the character
 * set to read it in.
 */
#include "page/page_source.h"

#include "html/html_engine.h"

namespace tvsched {

std::string StoreKey(const PageRequest& request) {
  return request.context ? *request.context + "\n" + request.url : request.url;
}

DomNode ParseBody(HtmlEngine& engine, const PageRequest& request, const PageBody& body) {
  // The engine parses its own buffer, so the bytes are copied there and the body stays whole for
  // its other users.
  std::string& bytes = engine.DownloadBuffer();
  bytes.assign(body.page.body);
  std::string charset =
      request.declarationWins ? DeclaredCharset(body.page.contentType, bytes) : "";
  const std::string own = CharsetName(request.codePage);
  if (charset.empty()) charset = own;
  DomNode root = engine.ParseDownload(charset);
  if (root.empty() && charset != own)
    root = engine.ParseDownload(own);  // a set iconv does not know
  return root;
}

}  // namespace tvsched
