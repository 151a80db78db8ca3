-- Turns a guide of docs/ into its man page. The guide's title line,
-- "# name: what it does", gives the page's title and its NAME section; the
-- guide's sections become the page's sections, in capitals as man pages have them.
-- Relative column widths are taken as shares of 70 columns; man pages also
-- indent and put gaps between columns, so the shares are narrowed to fit 80.
function Table(t)
  for _, column in ipairs(t.colspecs) do
    if type(column[2]) == "number" then
      column[2] = column[2] * 0.82
    end
  end
  return t
end

function Pandoc(doc)
  local blocks = {}
  for _, b in ipairs(doc.blocks) do
    if b.t == "Header" and b.level == 1 and doc.meta.title == nil then
      local name, what = pandoc.utils.stringify(b.content):match("^(%S+):%s*(.*)$")
      doc.meta.title = pandoc.MetaString(name:upper())
      table.insert(blocks, pandoc.Header(1, "NAME"))
      table.insert(blocks, pandoc.Para({pandoc.Str(name .. " - " .. what)}))
    elseif b.t == "Header" then
      b.level = b.level - 1
      if b.level == 1 then
        b.content = {pandoc.Str(pandoc.utils.stringify(b.content):upper())}
      end
      table.insert(blocks, b)
    else
      table.insert(blocks, b)
    end
  end
  return pandoc.Pandoc(blocks, doc.meta)
end
