// An AI application's view of Harvelo: the official MCP SDK client connects to
// `harvelo --headless` over Streamable HTTP with the bearer token, lists the tools, and
// creates, changes, deletes and undoes elements.
//   node mcp_client.test.mjs /path/to/harvelo
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const harvelo = process.argv[2] ?? process.env.HARVELO_BINARY;
if (!harvelo) throw new Error("give the harvelo binary as the first argument");

const home = mkdtempSync(join(tmpdir(), "harvelo-e2e-"));
let server;
let client;
let url;

// Starts the program on a free port of its own choosing (the port scan skips busy ones) and
// waits for the line that says it answers.
function startHeadless() {
  return new Promise((resolve, reject) => {
    const child = spawn(harvelo, ["--headless"], {
      env: { ...process.env, HARVELO_HOME: join(home, "Harvelo"), QT_QPA_PLATFORM: "offscreen" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    let err = "";
    const timer = setTimeout(() => reject(new Error(`no server line within 60 s\n${out}\n${err}`)), 60000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^Harvelo MCP server on (http:\/\/127\.0\.0\.1:\d+\/mcp)$/m);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[1] });
      }
    });
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code) => reject(new Error(`harvelo exited with ${code}\n${out}\n${err}`)));
  });
}

const text = (result) => result.content.filter((b) => b.type === "text").map((b) => b.text).join("\n");
const call = (name, args = {}) => client.callTool({ name, arguments: args });

before(async () => {
  ({ child: server, url } = await startHeadless());
  const config = JSON.parse(readFileSync(join(home, "Harvelo", "mcp-server.json"), "utf8"));
  assert.match(config.token, /^[0-9a-f]{64}$/);
  client = new Client({ name: "harvelo-e2e", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${config.token}` } },
  });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  // The program keeps unsaved work in an autosave when it is ended: wait for it to finish
  // writing before its data folder is removed.
  if (server && server.exitCode === null && server.signalCode === null) {
    const exited = new Promise((resolve) => server.once("exit", resolve));
    server.kill("SIGTERM");
    await exited;
  }
  rmSync(home, { recursive: true, force: true });
});

test("the server introduces itself and lists its tools in their order", async () => {
  assert.deepEqual(client.getServerVersion(), { name: "harvelo", title: "Harvelo", version: "0.4.0" });
  assert.match(client.getInstructions(), /guide v1\.0, tools v1\.1/);
  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  for (const name of ["open_project", "project_info", "guide", "list_elements", "create_element", "undo"])
    assert.ok(names.includes(name), `${name} is listed`);
  assert.ok(names.indexOf("open_project") < names.indexOf("project_info"));
  const del = tools.find((t) => t.name === "delete_elements");
  assert.equal(del.annotations.destructiveHint, true);
  assert.equal(tools.find((t) => t.name === "list_elements").annotations.readOnlyHint, true);
  assert.equal(tools.find((t) => t.name === "create_element").inputSchema.type, "object");
});

test("an AI creates, changes, deletes and undoes elements of the open project", async () => {
  const info = text(await call("project_info"));
  assert.match(info, /^Project: Sample house \(id p-/);
  assert.match(info, /live: the project open in Harvelo/);

  const created = await call("create_element", {
    kind: "wall",
    story: "1F",
    fields: { a: { x: 0, y: 0 }, b: { x: 3640, y: 0 } },
  });
  assert.ok(!created.isError, text(created));
  const id = text(created).match(/^ids: (\S+)$/m)[1];
  assert.match(text(created), /Shown in Harvelo now \(one Ctrl\+Z step there\)\. Undo with the undo tool\./);

  const changed = await call("update_element", { id, patch: { b: { x: 4550, y: 0 } } });
  assert.ok(!changed.isError, text(changed));
  const element = text(await call("get_element", { id }));
  assert.match(element, /"x": 4550/);

  const deleted = await call("delete_elements", { ids: [id] });
  assert.match(text(deleted), /^Deleted 1 element\(s\)/);
  const gone = await call("get_element", { id });
  assert.equal(gone.isError, true);

  assert.equal(text(await call("undo")), `Undone: Delete wall`);
  assert.match(text(await call("get_element", { id })), /"x": 4550/);
  assert.match(text(await call("undo")), /^Undone: Change /);
  assert.match(text(await call("get_element", { id })), /"x": 3640/);
});

test("an AI places a window on a wall line, finds a catalogue product and applies it", async () => {
  const walls = text(await call("list_elements", { kind: "wall" }));
  assert.match(walls, /^\| w1N +\| wall +\| 1F +\| \(0, 5,460\) → \(15,015, 5,460\), 15,015 long/m);

  const added = await call("add_opening", { kind: "window", story: "1F", at: { x: 2000, y: 5460 } });
  assert.ok(!added.isError, text(added));
  assert.match(text(added), /^Added window W12 1,690×1,100, sill 900 in wall w1N, centre 2,000 from the wall start/);
  const id = text(added).match(/^ids: (\S+)$/m)[1];

  const off = await call("add_opening", { kind: "window", story: "1F", at: { x: -450, y: 1000 } });
  assert.equal(off.isError, true);
  assert.match(text(off), /^No wall of 1F within 400 mm of \(-450, 1,000\) \(nearest: w1W, 450 away\)\./);

  const search = async (query) => {
    const found = await call("run_action", { name: "catalog.search", params: { query, limit: 300 } });
    assert.ok(!found.isError, text(found));
    return JSON.parse(text(found).split("\n").at(-1)).map((p) => p.id);
  };
  const productId = "lixil-tw~sliding~16511";
  const sliding = await search("引違い");
  assert.ok(sliding.length > 50 && sliding.includes(productId), `${sliding.length} sliding windows`);
  const half = await search("TW 引違い");
  assert.ok(half.length > 1 && half.length < sliding.length && half.includes(productId), half.join(", "));
  assert.deepEqual(await search("ＴＷ　引違い"), half);
  assert.deepEqual(await search("ｔｗ　引違い　１６５１１"), [productId]);

  const applied = await call("run_action", {
    name: "catalog.applyProduct",
    params: { ids: [id], productId },
  });
  assert.ok(!applied.isError, text(applied));
  assert.match(text(applied), /^Applied 引違い 16511 to W12\./);
  const window = text(await call("get_element", { id }));
  assert.match(window, /"productId": "lixil-tw~sliding~16511"/);
  assert.match(window, /"height": 1170/);
  assert.match(window, /"code": "引違い 16511"/);

  assert.match(text(await call("undo")), /^Undone: catalog\.applyProduct/);
  assert.doesNotMatch(text(await call("get_element", { id })), /productId/);
  assert.match(text(await call("undo")), /^Undone: Add window/);
  assert.equal((await call("get_element", { id })).isError, true);
});

// The size in a PNG's IHDR and its inflated image rows (filter bytes included).
function readPng(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  const idat = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    if (bytes.toString("latin1", at + 4, at + 8) === "IDAT") idat.push(bytes.subarray(at + 8, at + 8 + length));
    at += length + 12;
  }
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), data: inflateSync(Buffer.concat(idat)) };
}

test("an AI looks at the sample house's plan as a PNG and as SVG, and saves it", async () => {
  const picture = await call("render_plan", { story: "1F", combo: "01 working plan", widthPx: 900 });
  assert.ok(!picture.isError, text(picture));
  const [w, h] = text(picture).match(/^1F plan 1:100 — ([\d.]+) × ([\d.]+) mm on paper\.$/).slice(1).map(Number);
  const image = picture.content.find((b) => b.type === "image");
  assert.equal(image.mimeType, "image/png");
  const png = readPng(Buffer.from(image.data, "base64"));
  assert.equal(png.width, 900);
  assert.ok(Math.abs(png.height - (900 * h) / w) <= 1, `${png.width} × ${png.height} for ${w} × ${h} mm`);
  // A white page filters to bytes of 0 and 255 only; drawn lines (antialiased) give others.
  const drawn = png.data.filter((b) => b !== 0 && b !== 255).length;
  assert.ok(drawn > png.data.length / 200, `${drawn} of ${png.data.length} bytes drawn`);

  const svg = text(await call("render_plan", { story: "1F", format: "svg", scale: 200 }));
  assert.match(svg, /^1F plan 1:200 — [\d.]+ × [\d.]+ mm on paper\.\n<svg /);
  assert.match(svg, /<title>1F plan 1:200<\/title>/);
  // Each of the 11 walls of the sample's 1F (and any the earlier steps added) is one outline in the cut-wall pen.
  assert.ok((svg.match(/stroke="#3A2A1C" stroke-width="0\.35"/g) ?? []).length >= 11, "the cut walls are drawn");

  // Inside the program's own folder a missing folder is made.
  const path = join(home, "Harvelo", "pictures", "new", "plan-1f.png");
  const saved = await call("render_plan", { story: "1F", widthPx: 300, path });
  assert.ok(!saved.isError, text(saved));
  assert.match(text(saved), / mm on paper\. Saved .*plan-1f\.png\.$/);
  assert.ok(existsSync(path));
  assert.equal(readPng(readFileSync(path)).width, 300);

  const wrong = await call("render_plan", { story: "1F", path: join(home, "plan.pdf") });
  assert.equal(wrong.isError, true);
  assert.equal(text(wrong), "The path must end with .png or .svg.");
});

test("refusals and bad arguments are results with isError, protocol faults are errors", async () => {
  const bad = await call("get_elements", { limit: "many" });
  assert.equal(bad.isError, true);
  assert.match(text(bad), /^Invalid arguments for get_elements:\n✖ /);
  const unknown = await call("get_element", { id: "w-none" });
  assert.equal(text(unknown), 'No element with id "w-none". Use list_elements or find to get ids.');
  await assert.rejects(call("no_such_tool"), /Unknown tool: no_such_tool/);
});

test("the guide is served as resources", async () => {
  const { resources } = await client.listResources();
  assert.equal(resources[0].uri, "harvelo://guide");
  const start = await client.readResource({ uri: "harvelo://guide/start" });
  assert.match(start.contents[0].text, /^# Start here/);
});
