/*
 * Creates, changes, deletes and describes elements on behalf of the generic element tools. Create
 * and update calls become a list of items that run one by one on a scratch draft, and the results
 * reach the real draft only when all of them have passed. Creation layers the given fields over a
 * template's defaults, an update merges a patch into the stored element, and both put the result
 * through the strict validator before storing it. Deletion first plans which elements go along and
 * then removes them all. The kind descriptions draw on the same templates and feature specs that
 * creation uses.
 */
#include "workspace/tools/element_ops.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/element_kinds.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/doc/validator.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/kind_templates.hpp"
#include "workspace/tools/tool.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {



bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Keeps the order of first appearance, which the answers show.
void addOnce(std::vector<std::string>& list, const std::string& s) {
  if (!contains(list, s)) list.push_back(s);
}

// The items of a batch call: `items` first, then the single item given at the top level
// (when `key` is there).
std::vector<Json> batchItems(const Json& args, const char* key) {
  // With items [A, B] and a top-level id, the result is A, B and then the whole argument object as
  // a third item. That object still carries `items`, which the code for a single item does not
  // read. Entries are not checked here; a malformed one is refused when its turn comes.
  std::vector<Json> out;
  if (!args.is_object()) return out;
  if (auto it = args.find("items"); it != args.end() && it->is_array())
    for (const Json& item : *it) out.push_back(item);
  if (auto it = args.find(key); it != args.end() && !it->is_null()) out.push_back(args);
  return out;
}

void checkBatchSize(const std::vector<Json>& items) {
  // The item given at the top level counts towards the limit as well.
  if (items.size() > kMaxElementItems) refuse("At most " + std::to_string(kMaxElementItems) + " elements per call.");
}

// A value of an item for the "Item <i> (<what>): " prefix.
std::string shown(const Json& item, const char* key) {
  if (!item.is_object() || !item.contains(key)) return "?";
  const Json& v = item[key];
  // A value that is not a string is written as JSON, so a numeric 7 shows as 7. updateOne looks up
  // its id through this function too, which keeps messages and lookup in step.
  return v.is_string() ? v.get<std::string>() : writeJson(v, 0);
}

// The items of a batch call, at least one and at most kMaxElementItems.
std::vector<Json> checkedBatch(const Json& args, const char* key, const char* none) {
  std::vector<Json> items = batchItems(args, key);
  // The emptiness test guarantees callers at least one item; `none` is the refusal text for a call
  // without any.
  if (items.empty()) refuse(none);
  checkBatchSize(items);
  return items;
}

// "<verb> <item's key>" for one item, "<verb> <n> elements" for several.
std::string batchLabel(const Json& args, const char* key, const std::string& verb) {
  // Makes no checks, so a label can be built for a call that is refused later: one wall gives "Add
  // wall", three items give "Add 3 elements", and none gives "Add 0 elements".
  const std::vector<Json> items = batchItems(args, key);
  if (items.size() == 1) return verb + " " + shown(items[0], key);
  return verb + " " + std::to_string(items.size()) + " elements";
}

// Runs each item on a scratch copy of the draft, so that a refused item leaves the draft as
// it was; then copies the elements named in `ids` over. With several items a refusal names
// the item that failed.
template <class Run>
void runItems(Draft& draft, const std::vector<Json>& items, const char* label, const std::vector<std::string>& ids,
              Run&& run) {
  // The items share one scratch draft, so a later item sees what earlier ones did: two patches of
  // the same element add up.
  Draft scratch(draft.project());
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      run(scratch, items[i]);
    } catch (const ToolRefusal& e) {
      // A single item needs no prefix, so its refusal goes on unchanged.
      if (items.size() == 1) throw;
      throw ToolRefusal("Item " + std::to_string(i + 1) + " (" + shown(items[i], label) + "): " + e.what());
    }
  }
  // `ids` is a reference to the list that `run` fills during the loop, so it is complete only now.
  // An element that `run` changes without recording its id would stay behind in the scratch draft.
  for (const std::string& id : ids) draft.putElement(scratch.elementShared(id));
}

// Merges `given` into `target`: a record goes into an existing record field unless either is
// a point; everything else replaces. With `nullRemoves`, a null removes the field.
void mergeFields(Json& target, const Json& given, bool nullRemoves) {
  for (auto it = given.begin(); it != given.end(); ++it) {
    const Json& v = it.value();
    // Without nullRemoves, a null is stored like any other value and is left for the validator to
    // judge.
    if (v.is_null() && nullRemoves) {
      target.erase(it.key());
      continue;
    }
    auto cur = target.find(it.key());
    // Merging {"size": {"h": 2100}} into {"size": {"w": 900, "h": 2000}} keeps w at 900 and sets h
    // to 2100. Points are replaced whole, so a new point never keeps a coordinate of the old one.
    if (v.is_object() && cur != target.end() && cur->is_object() && !isPointValue(v) && !isPointValue(*cur))
      mergeFields(*cur, v, nullRemoves);
    else
      target[it.key()] = v;
  }
}

// Walks records and lists down to their numbers and builds the path on the way, such as
// "points.2.x". Integers need no test because they are finite by nature.
void requireFinite(const Json& v, const std::string& path) {
  if (v.is_number_float() && !std::isfinite(v.get<double>())) refuse(path + " must be a finite number.");
  if (v.is_object())
    for (auto it = v.begin(); it != v.end(); ++it) requireFinite(it.value(), path + "." + it.key());
  else if (v.is_array())
    for (std::size_t i = 0; i < v.size(); ++i) requireFinite(v[i], path + "." + std::to_string(i));
}

// The first feature that offers a spec for the kind wins; null means that no feature does.
const KindSpec* featureKindSpec(std::string_view kind) {
  for (const Feature& f : features().features())
    for (const KindSpec& kindSpec : f.kindSpecs)
      if (kindSpec.kind == kind) return &kindSpec;
  return nullptr;
}

bool isCreatableKind(const std::string& kind) {
  // Known kinds count even when they have no template. Such an element can be created, but
  // createElements adds a warning.
  return contains(listedKinds(), kind) || contains(knownKinds(), kind);
}

// The story id for a story given by id or name, or the text as given when there is no
// such story (the element check then refuses it).
std::string storyIdOrText(const Project& project, const std::string& story) {
  try {
    return resolveStory(project, story);
  } catch (const ToolRefusal&) {
    // The unknown text is passed on so that createOne can still run the template, which may set a
    // story of its own; whatever story the element ends up with is tested after merging.
    return story;
  }
}

// ---- create_element ----

struct Created {
  std::string id, kind;
  // False when neither a built-in template nor a feature spec supplied defaults; createElements
  // turns that into a warning.
  bool templated = true;
};

// Settles the kind and the story first, because the template needs both, then builds the element
// in layers and validates it. The draft is touched only by the last step.
Created createOne(Draft& draft, const Json& item, const NewId& newId) {
  const Project& project = draft.project();
  const std::string kind = item.is_object() ? textField(item, "kind") : std::string();
  if (!isCreatableKind(kind)) refuse("Unknown kind \"" + kind + "\". list_kinds lists them.");
  // Missing and null fields both count as an empty object, so a template can be used with its
  // defaults alone.
  Json fields = item.contains("fields") && !item["fields"].is_null() ? item["fields"] : Json::object();
  if (!fields.is_object()) refuse("fields must be an object of the element's fields, e.g. {\"a\": {\"x\": 0, \"y\": 0}}.");
  // Refusing these two keeps the generated id and the checked kind from being overwritten when the
  // fields are merged.
  for (const char* f : {"id", "kind"})
    if (fields.contains(f)) refuse("\"" + std::string(f) + "\" is set by create_element; leave it out of fields.");

  // The story: the item's, else one among the fields, else the only one.
  std::string story = textField(item, "story");
  if (story.empty()) story = textField(fields, "story");
  // The story has been taken out into its own variable. Left among the fields, a name such as "1F"
  // would overwrite the resolved id in the merge below.
  fields.erase("story");
  if (!story.empty())
    story = storyIdOrText(project, story);
  else if (stories(project).size() == 1)
    story = textField(stories(project)[0], "id");
  else if (kindNeedsNoStory(kind))
    story = lowestStory(project);
  else
    refuse("Give story (one of: " + storyList(project) + ").");

  // The template's defaults and the id.
  const KindTemplate* tpl = kindTemplate(kind);
  // A built-in template takes precedence; a feature spec is looked up only where there is none.
  const KindSpec* kindSpec = tpl ? nullptr : featureKindSpec(kind);
  Json defaults = Json::object();
  std::string prefix = idPrefix(kind);
  if (tpl) {
    defaults = tpl->make(project, story, fields);
  } else if (kindSpec) {
    try {
      defaults = kindSpec->make(project, story, fields, KindTemplateContext{newId});
    } catch (const std::invalid_argument& e) {
      // A spec reports unusable input with this exception; as a refusal it also gets the item
      // prefix that runItems adds.
      refuse(e.what());
    }
    if (!kindSpec->prefix.empty()) prefix = kindSpec->prefix;
  }
  // A story chosen by the template replaces the one found above.
  if (defaults.contains("story") && defaults["story"].is_string()) story = defaults["story"].get<std::string>();

  // Built in order: the first layer, the template's fields, the story, the given fields.
  Json el = Json::object();
  el["id"] = newId(prefix);
  el["kind"] = kind;
  const Json& layers = project.get("layers");
  // Only a starting value: a layer from the template or from the given fields replaces it.
  if (layers.is_array() && !layers.empty() && layers[0].is_object() && layers[0].contains("id"))
    el["layer"] = layers[0]["id"];
  for (auto it = defaults.begin(); it != defaults.end(); ++it)
    if (it.key() != "id" && it.key() != "kind") el[it.key()] = it.value();
  el["story"] = story;
  // The given fields come last so that they win over the defaults, while records are merged: a
  // partly given record keeps the template's other entries.
  mergeFields(el, fields, false);

  // Catches a story text that matched nothing as well as an unknown story set by the template.
  if (!findStory(project, textField(el, "story"))) refuse("No story \"" + textField(el, "story") + "\".");
  if (el.contains("layer") && el["layer"].is_string()) requireLayer(project, textField(el, "layer"));
  // Runs after the merge so that it works on the final fields, and before validation so that what
  // it adds is checked too.
  if (tpl && tpl->finish) tpl->finish(project, el);

  // A null stands for the earlier state, as there is none for a new element.
  const std::vector<std::string> problems = validateElement(el, nullptr, ValidationMode::Strict);
  if (!problems.empty())
    refuse("Not created: " + joined(problems, "; ") + ". list_kinds {kinds: [\"" + kind + "\"]} shows the fields.");
  // The id is read before the element is moved into the draft.
  Created out{textField(el, "id"), kind, tpl || kindSpec};
  draft.putElement(std::move(el));
  return out;
}

// ---- update_element ----

// Reference fields of a patch are checked before merging; a story given by name becomes its id.
void checkReferences(const Project& project, const Json& before, Json& patch) {
  // The patch itself is rewritten, so the merge stores the id even when the caller gave a name.
  // Fields that are not strings are skipped throughout, which lets a null pass and remove the
  // field.
  if (patch.contains("story") && patch["story"].is_string())
    patch["story"] = resolveStory(project, textField(patch, "story"));
  if (patch.contains("layer") && patch["layer"].is_string()) requireLayer(project, textField(patch, "layer"));
  if (patch.contains("wall") && patch["wall"].is_string()) {
    const std::string w = textField(patch, "wall");
    const Json* wall = project.element(w);
    // The id must belong to an element that is a wall; existing as some other kind is not enough.
    if (!wall || textField(*wall, "kind") != "wall") refuse("\"" + w + "\" is not a wall.");
  }
  if (patch.contains("material") && patch["material"].is_string())
    requireMaterial(project, textField(patch, "material"));
  if (patch.contains("buildUp") && patch["buildUp"].is_string())
    requireBuildUp(project, textField(patch, "buildUp"), textField(before, "kind") == "wall" ? "wall" : "slab");
}

std::string updateOne(Draft& draft, const Json& item) {
  const Project& project = draft.project();
  const std::string id = item.is_object() && item.contains("id") ? shown(item, "id") : std::string();
  // Kept as a copy of the earlier state, which the validator gets along with the changed element.
  const Json before = requireElement(project, id);
  const Json& given = item.is_object() && item.contains("patch") ? item["patch"] : Json();
  if (!given.is_object()) refuse("patch must be an object of fields to change, e.g. {\"width\": 900}.");
  // The copy may be rewritten by checkReferences, while `given` keeps the caller's fields for the
  // answer.
  Json patch = given;
  for (const char* f : {"id", "kind"})
    if (patch.contains(f))
      refuse("\"" + std::string(f) + "\" cannot be changed. Delete and add a new element instead.");
  checkReferences(project, before, patch);
  // Only the patch is walked, not the fields the element already had.
  for (auto it = patch.begin(); it != patch.end(); ++it) requireFinite(it.value(), it.key());

  Json el = before;
  mergeFields(el, patch, true);
  const std::vector<std::string> problems = validateElement(el, &before, ValidationMode::Strict);
  if (!problems.empty()) refuse("Not changed: " + joined(problems, "; ") + ".");

  const std::string kind = textField(el, "kind");
  // Tested on the merged element, so a new width, position or wall is judged together with the
  // fields that stayed.
  if (kind == "door" || kind == "window") checkOpeningFit(project, el);
  // A slab with a build-up takes its thickness from it, whatever the patch says: with a build-up
  // 250 thick, a patched thickness of 200 is stored as 250.
  if (kind == "slab" && el.contains("buildUp") && el["buildUp"].is_string())
    if (const Json* bu = catalogueEntry(project, "buildUps", textField(el, "buildUp")))
      el["thickness"] = buildUpThickness(*bu);

  std::vector<std::string> names;
  // Lists the top-level fields of the patch, including those removed by a null.
  for (auto it = given.begin(); it != given.end(); ++it) names.push_back(it.key());
  draft.putElement(std::move(el));
  return "Updated " + kind + " " + id + ": " + joined(names, ", ") + ".";
}

// ---- list_kinds ----

Json schemaOfField(const FieldSpec& f);

// Calls schemaOfField for each field, which calls back here for records and lists, so nesting of
// any depth is covered. `required` is left out when all fields are optional.
Json objectSchema(const FieldList& fields) {
  Json props = Json::object(), required = Json::array();
  for (const FieldSpec& f : fields) {
    props[f.name] = schemaOfField(f);
    if (!f.optional) required.push_back(f.name);
  }
  Json out = {{"type", "object"}, {"properties", props}};
  if (!required.empty()) out["required"] = required;
  return out;
}

Json numberSchema(double min, double max, const char* type = "number") {
  return {{"type", type}, {"minimum", min}, {"maximum", max}};
}

Json pointSchema() {
  return {{"type", "object"},
          {"properties", {{"x", {{"type", "number"}, {"description", "mm, east"}}},
                          {"y", {{"type", "number"}, {"description", "mm, north"}}}}},
          {"required", {"x", "y"}}};
}

Json schemaOfField(const FieldSpec& f) {
  using C = FieldClass;
  switch (f.cls) {
    case C::Coordinate: return numberSchema(-10'000'000, 10'000'000);
    case C::Level: return numberSchema(-1'000'000, 1'000'000);
    // A size must be above 0, while a thickness may be exactly 0; hence the exclusive minimum here
    // and the inclusive one there.
    case C::Size: return {{"type", "number"}, {"exclusiveMinimum", 0}, {"maximum", 10'000'000}};
    case C::Thickness: return numberSchema(0, 1'000'000);
    case C::Angle: return numberSchema(-36'000, 36'000);
    case C::Number: return numberSchema(f.min, f.max);
    case C::Integer: return numberSchema(f.min, f.max, "integer");
    case C::Pen: return numberSchema(0, 255, "integer");
    case C::Reference: return {{"type", "string"}, {"minLength", 1}};
    case C::Text: return {{"type", "string"}};
    case C::Boolean: return {{"type", "boolean"}};
    case C::Enum: return {{"type", "string"}, {"enum", f.values}};
    case C::Point: return pointSchema();
    case C::Points: {
      Json out = {{"type", "array"}, {"items", pointSchema()}, {"minItems", f.minCount}};
      // A maximum count of 0 means no upper limit, so the schema then leaves it out.
      if (f.maxCount) out["maxItems"] = f.maxCount;
      return out;
    }
    case C::Record: return objectSchema(f.fields);
    case C::List: {
      Json out = {{"type", "array"}};
      // A list without field specs says nothing about its items, so the schema accepts any.
      if (!f.fields.empty()) out["items"] = objectSchema(f.fields);
      if (f.maxCount) out["maxItems"] = f.maxCount;
      return out;
    }
  }
  return Json::object();
}

// A kind without a row gives empty texts, which lets kindEntry fall back to the feature's spec.
std::string listText(const Json* row, const char* key) { return row ? textField(*row, key) : std::string(); }

Json kindEntry(const std::string& kind, bool withSchema) {
  const Json* row = kindTemplateRow(kind);
  const KindSpec* kindSpec = featureKindSpec(kind);
  // The same two sources that createOne uses, so the entry promises a template exactly where
  // creation finds one.
  const bool templated = kindTemplate(kind) || kindSpec;
  Json e = Json::object();
  e["kind"] = kind;
  std::string title = listText(row, "title");
  if (title.empty() && kindSpec) title = kindSpec->title;
  // The title comes from the row, then from the feature's spec, and in the end is the kind itself.
  e["title"] = title.empty() ? kind : title;
  // The row's text counts only when the kind has a built-in template; otherwise the feature's hint
  // is used, and failing both, the general text for kinds without a template.
  std::string give = kindTemplate(kind) ? listText(row, "give") : kindSpec ? kindSpec->hint : std::string();
  e["give"] = templated && !give.empty() ? give : noTemplateGive();
  std::string better = listText(row, "better");
  if (better.empty() && kindSpec) better = kindSpec->better;
  if (!better.empty()) e["better"] = better;
  Json required = Json::array();
  if (const FieldList* fields = kindFields(kind))
    for (const FieldSpec& f : *fields)
      if (!f.optional) required.push_back(f.name);
  e["required"] = required;
  e["checked"] = hasKindFields(kind) ? "strict schema" : "base fields only";
  // Present only on kinds outside the core list; the others lack the field instead of showing
  // false.
  if (!contains(coreKinds(), kind)) e["feature"] = true;
  if (withSchema) e["schema"] = kindJsonSchema(kind);
  return e;
}

}  // namespace

// ---- list_kinds ----

Schema listKindsArgs() {
  return Schema::object(
      {opt("kinds", Schema::array(Schema::string())
                        .describe("only these kinds, e.g. [\"wall\", \"window\"]; their JSON Schema is shown too")),
       opt("schemas", Schema::boolean().describe("true shows the JSON Schema of every kind"))});
}

std::vector<std::string> listedKinds() {
  // Core kinds come first, then kinds with a built-in template, then those of features. A kind
  // found in several places keeps its first position.
  std::vector<std::string> out = coreKinds();
  for (const Json& row : dataFile("kind-templates.json")["kinds"]) {
    const std::string kind = textField(row, "kind");
    // A row in the data file is not enough; the kind must have a template behind it.
    if (kindTemplate(kind)) addOnce(out, kind);
  }
  for (const Feature& f : features().features()) {
    for (const std::string& kind : f.kinds) addOnce(out, kind);
    for (const KindSpec& kindSpec : f.kindSpecs) addOnce(out, kindSpec.kind);
  }
  return out;
}

Json kindJsonSchema(const std::string& kind) {
  FieldList fields;
  // These four come before the kind's own fields, so the schema describes the whole stored element
  // and not only what a caller passes as `fields`.
  for (const char* common : {"id", "kind", "story", "layer"}) {
    FieldSpec f;
    f.name = common;
    f.cls = FieldClass::Reference;
    fields.push_back(f);
  }
  const FieldList* own = kindFields(kind);
  if (own) fields.insert(fields.end(), own->begin(), own->end());
  Json schema = objectSchema(fields);
  // Pins the kind to this one value, where the common field would allow any non-empty text.
  schema["properties"]["kind"]["const"] = kind;
  if (!own) schema["description"] = "base fields only: the kind's own fields are not checked yet";
  return schema;
}

std::string listKinds(const Project&, const Json& args) {
  const std::vector<std::string> all = listedKinds();
  std::vector<std::string> shownKinds = all;
  // Only a real boolean true counts; the text "true" does not.
  bool withSchema = args.is_object() && args.value("schemas", Json(false)) == true;
  if (args.is_object() && args.contains("kinds") && args["kinds"].is_array()) {
    // Naming kinds replaces the full list and switches the schemas on. An empty array therefore
    // answers with no kinds at all.
    shownKinds.clear();
    withSchema = true;
    for (const Json& k : args["kinds"]) {
      const std::string kind = k.is_string() ? k.get<std::string>() : writeJson(k, 0);
      if (!contains(all, kind)) refuse("No kind " + kind + ". Kinds: " + joined(all, ", ") + ".");
      // A kind named twice is shown once.
      addOnce(shownKinds, kind);
    }
  }
  Json list = Json::array();
  for (const std::string& kind : shownKinds) list.push_back(kindEntry(kind, withSchema));
  return std::to_string(list.size()) +
         " element kind(s). \"give\" = what create_element {kind, story, fields} needs: the template fills the rest "
         "of \"required\" (the fields every element of the kind has) with the defaults the app's tools use. "
         "update_element changes any field; delete_elements removes.\n" +
         writeJson(list, withSchema ? 2 : 0);
}

// ---- create_element ----

namespace {
Schema storyArg() { return Schema::string().describe("story id or name, e.g. \"s-1f\" or \"1F\""); }
}  // namespace

Schema createElementArgs() {
  // Builds a new schema at each call, since it is needed both for a single item and for the top
  // level.
  auto fields = [] {
    return Schema::object({}).describe(
        "the element's own fields in mm (list_kinds shows what each kind needs); the kind's template fills the rest");
  };
  Schema item = Schema::object({req("kind", Schema::string().describe("element kind (list_kinds lists them)")),
                                opt("story", storyArg()), opt("fields", fields())});
  // Nothing is required at the top level because a call may use either form; checkedBatch refuses
  // one that uses neither.
  return Schema::object(
      {opt("kind", Schema::string().describe("element kind (list_kinds lists them)")), opt("story", storyArg()),
       opt("fields", fields()),
       opt("items", Schema::array(item).describe("several elements at once (at most 500), all or nothing"))});
}

std::string createLabel(const Json& args) { return batchLabel(args, "kind", "Add"); }

EditOutcome createElements(Draft& draft, const Json& args, const NewId& newId) {
  const std::vector<Json> items = checkedBatch(args, "kind", "Nothing to create.");
  EditOutcome out;
  std::vector<std::string> kinds;
  // out.ids goes in by reference and is filled by the lambda, so runItems can copy over exactly
  // the elements created.
  runItems(draft, items, "kind", out.ids, [&](Draft& scratch, const Json& item) {
    const Created c = createOne(scratch, item, newId);
    out.ids.push_back(c.id);
    addOnce(kinds, c.kind);
    // Several elements of the same untemplated kind share one warning.
    if (!c.templated)
      addOnce(out.warnings, "no template for \"" + c.kind +
                                "\": only the base fields were checked — compare with an existing one (get_elements)");
  });
  out.summary = "Created " + std::to_string(out.ids.size()) + " element(s): " + joined(kinds, ", ") + ".";
  return out;
}

// ---- update_element ----

Schema updateElementArgs() {
  auto patch = [] {
    // Accepts any value here; updateOne makes sure that the patch is an object.
    return Schema::any().describe(
        "map of field to new value: null removes the field, a record merges into a record field, points, lists "
        "and everything else replace");
  };
  Schema item = Schema::object({req("id", Schema::string().describe("element id")), req("patch", patch())});
  return Schema::object(
      {opt("id", Schema::string().describe("element id")), opt("patch", patch()),
       opt("items", Schema::array(item).describe("several changes at once (at most 500), all or nothing; run before "
                                                 "id + patch"))});
}

std::string updateLabel(const Json& args) { return batchLabel(args, "id", "Change"); }

EditOutcome updateElements(Draft& draft, const Json& args) {
  const std::vector<Json> items = checkedBatch(args, "id", "Give id and patch (or items).");
  EditOutcome out;
  std::vector<std::string> lines;
  runItems(draft, items, "id", out.ids, [&](Draft& scratch, const Json& item) {
    lines.push_back(updateOne(scratch, item));
    // An element patched twice in one call is listed once, though each patch has its own line in
    // the summary.
    addOnce(out.ids, shown(item, "id"));
  });
  out.summary = joined(lines, "\n");
  return out;
}

// ---- delete_elements ----

DeletionPlan planDeletion(const Project& project, const std::vector<std::string>& ids) {
  // Only reads the project, so the delete label can use the same plan before anything is removed.
  DeletionPlan plan;
  std::unordered_set<std::string> seen;
  auto take = [&](std::vector<std::string>& into, const std::string& id) {
    // Drops unknown and repeated ids. `seen` serves both lists, so an element lands in just one:
    // asking for w1, d1 and w1 again, with d1 and d2 in wall w1, gives asked w1, d1 and linked d2.
    if (project.hasElement(id) && seen.insert(id).second) into.push_back(id);
  };
  for (const std::string& id : ids) take(plan.asked, id);

  // Openings go with their walls, then whatever each feature says must go along.
  std::unordered_set<std::string> walls;
  for (const std::string& id : plan.asked)
    if (textField(*project.element(id), "kind") == "wall") walls.insert(id);
  if (!walls.empty())
    project.forEachElement([&](const Json& el) {
      const std::string kind = textField(el, "kind");
      if ((kind == "door" || kind == "window") && walls.count(textField(el, "wall"))) take(plan.linked, textField(el, "id"));
    });
  // Features are asked about the openings as well, so what depends on an opening goes even when
  // only its wall was named.
  std::vector<std::string> doomed = plan.asked;
  doomed.insert(doomed.end(), plan.linked.begin(), plan.linked.end());
  for (const std::string& id : features().dependents(project, doomed)) take(plan.linked, id);
  return plan;
}

Schema deleteElementsArgs() {
  return Schema::object({req(
      "ids", Schema::array(Schema::string())
                 .minItems(1)
                 .describe("element ids; openings of deleted walls and other dependent elements go with them"))});
}

namespace {
std::vector<std::string> idsArg(const Json& args) {
  std::vector<std::string> ids;
  if (args.is_object() && args.contains("ids") && args["ids"].is_array())
    for (const Json& id : args["ids"]) ids.push_back(id.is_string() ? id.get<std::string>() : writeJson(id, 0));
  return ids;
}
}  // namespace

std::string deleteLabel(const Project& project, const Json& args) {
  const DeletionPlan plan = planDeletion(project, idsArg(args));
  // Counts only existing, distinct ids, so with exactly one left the lookup below finds its
  // element.
  if (plan.asked.size() != 1) return "Delete " + std::to_string(plan.asked.size()) + " elements";
  const std::string kind = textField(*project.element(plan.asked.front()), "kind");
  // A kind that neither the program nor a feature knows is not shown by name.
  const bool known = contains(knownKinds(), kind) || features().featureOf(kind);
  return known ? "Delete " + kind : "Delete element";
}

EditOutcome deleteElements(Draft& draft, const Json& args) {
  const std::vector<std::string> ids = idsArg(args);
  if (ids.empty()) refuse("Give ids (a list of element ids, e.g. [\"w-…\"]).");
  // Needed ahead of the plan, which silently skips unknown ids. One wrong id refuses the whole
  // call before anything is removed.
  for (const std::string& id : ids) requireElement(draft.project(), id);
  // The plan must be complete before the first removal, since it finds openings through walls that
  // are still in the project.
  const DeletionPlan plan = planDeletion(draft.project(), ids);
  EditOutcome out;
  for (const std::string& id : plan.asked) out.ids.push_back(id);
  for (const std::string& id : plan.linked) out.ids.push_back(id);
  for (const std::string& id : out.ids) draft.removeElement(id);
  // Linked elements are counted apart and named, because the caller did not ask for them.
  out.summary = "Deleted " + std::to_string(plan.asked.size()) + " element(s)";
  if (!plan.linked.empty())
    out.summary += " and " + std::to_string(plan.linked.size()) + " linked element(s) with them (" +
                   joined(plan.linked, ", ") + ")";
  return out;
}

}  // namespace harv
