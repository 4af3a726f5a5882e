/* The floor of the page path: a minimal C program that fetches one page with libcurl, parses it
 * with gumbo and prints the lines that `tvsched URL` prints for it (UTF-8 terminal): ". " per
 * depth from the body, the element's name in upper case, its attributes in "<...>", a text's
 * text in double quotes (control characters as "\", cut after 100 characters with "... ").
 * scripts/bench-run --page compares the two programs' output and CPU time. */

#include <curl/curl.h>
#include <gumbo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

struct Buffer {
  char* data;
  size_t size;
};

static size_t Append(char* data, size_t size, size_t count, void* target) {
  struct Buffer* buffer = target;
  size_t bytes = size * count;
  char* grown = realloc(buffer->data, buffer->size + bytes + 1);
  if (!grown) return 0;
  memcpy(grown + buffer->size, data, bytes);
  buffer->data = grown;
  buffer->size += bytes;
  return bytes;
}

/* A text as the dump shows it: stops at a NUL, "\" for a control character, 100 characters. */
static void PutText(const char* text) {
  int count = 0;
  const unsigned char* p = (const unsigned char*)text;
  while (*p) {
    size_t length = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
    if (*p < 32) {
      putchar('\\');
    } else {
      fwrite(p, 1, length, stdout);
    }
    p += length;
    if (++count == 100) {
      fputs("... ", stdout);
      return;
    }
  }
}

static int HasScheme(const char* value) {
  if (!((*value >= 'a' && *value <= 'z') || (*value >= 'A' && *value <= 'Z'))) return 0;
  for (const char* c = value + 1; *c; ++c) {
    if (*c == ':') return 1;
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
          *c == '+' || *c == '-' || *c == '.'))
      return 0;
  }
  return 0;
}

static void PutName(const GumboElement* element) {
  const char* name = gumbo_normalized_tagname(element->tag);
  size_t length = strlen(name);
  if (element->tag == GUMBO_TAG_UNKNOWN) {
    GumboStringPiece piece = element->original_tag;
    gumbo_tag_from_original_text(&piece);
    name = piece.data;
    length = piece.length;
  }
  for (size_t i = 0; i < length; ++i) {
    putchar(name[i] >= 'a' && name[i] <= 'z' ? name[i] - 'a' + 'A' : name[i]);
  }
}

static void Print(const GumboNode* node, int depth) {
  for (int i = 0; i < depth; ++i) fputs(". ", stdout);
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
    fputs("#text", stdout);
    if (node->v.text.text[0]) {
      fputs(" \"", stdout);
      PutText(node->v.text.text);
      putchar('"');
    }
    putchar('\n');
    return;
  }
  const GumboElement* element = &node->v.element;
  PutName(element);
  if (element->attributes.length) {
    fputs(" <", stdout);
    const char* separator = "";
    for (unsigned i = 0; i < element->attributes.length; ++i) {
      const GumboAttribute* attribute = element->attributes.data[i];
      if (strcmp(attribute->name, "contentEditable") == 0) continue;
      fputs(separator, stdout);
      fputs(attribute->name, stdout);
      fputs("=\"", stdout);
      if (strcasecmp(attribute->name, "href") == 0 && !HasScheme(attribute->value)) {
        fputs("about:", stdout);
      }
      PutText(attribute->value);
      putchar('"');
      separator = " ";
    }
    putchar('>');
  }
  putchar('\n');
  for (unsigned i = 0; i < element->children.length; ++i) {
    const GumboNode* child = element->children.data[i];
    if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE ||
        child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA) {
      Print(child, depth + 1);
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  struct Buffer page = {NULL, 0};
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  if (code != CURLE_OK) {
    fprintf(stderr, "%s\n", curl_easy_strerror(code));
    return 3;
  }
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data, page.size);
  const GumboVector* children = &output->root->v.element.children;
  for (unsigned i = 0; i < children->length; ++i) {
    const GumboNode* child = children->data[i];
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY) {
      Print(child, 0);
    }
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  free(page.data);
  return 0;
}
