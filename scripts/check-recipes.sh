#!/usr/bin/env bash
# shellcheck disable=SC2016  # R and SQL text in single quotes is meant literally
# Runs every recipe of the README section "Opening the outputs in other
# tools" on the outputs of a fresh lumbrak run (given --sqlite), and checks what each tool
# shows against lumbrak's own files (scripts/recipe-truth.py): row counts, a
# non-ASCII name, the abstracts, the vertices, arcs and labels of mtrx.net.
# It installs nothing: a tool that is missing is named and skipped. Each
# recipe must stand verbatim in README.md, so the README shows what ran here.
#
#   scripts/check-recipes.sh [EXPORT...]
#
# The exports are concatenated into data.txt. Without any it uses three real
# exports (non-ASCII author names, abstracts, cited journals cut inside a
# character) from CORPUS, by default ../shared/corpus/real beside the
# repository this script is in; where there is none it says so loudly and
# falls back to sample/data.txt, on which the name checks have nothing to
# look at. LUMBRAK names the binary (default build/release/lumbrak); WORK
# keeps the scratch folder. A check with nothing to look at is counted as
# skipped, not passed. Exits 1 when a check fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
readme="$root/README.md"
lumbrak="$(realpath "${LUMBRAK:-$root/build/release/lumbrak}")"
truth="$root/scripts/recipe-truth.py"
# Debian's python3-* packages live in the system interpreter.
py="${PYTHON:-$([ -x /usr/bin/python3 ] && echo /usr/bin/python3 || echo python3)}"
export LC_ALL=C.UTF-8

# The recipes, exactly as the README gives them.
lo_ods='soffice --headless --infilter=dBase:76 --convert-to ods core.dbf'
lo_csv='soffice --headless --infilter=dBase:76 --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" core.dbf'
gdal='ogr2ogr -f CSV core.csv core.dbf'
gdal_cr='ogr2ogr -f CSV cr.csv cr.dbf'
gdal_gpkg='ogr2ogr --config CPL_LOG /dev/null -f GPKG cr.gpkg cr.dbf'
r_read='d <- foreign::read.dbf("core.dbf", as.is = TRUE)'
r_join='a <- readLines("abstract.txt", warn = FALSE); d$AB <- sub("^[^|]*\\| ", "", a)[match(d$NR, trimws(sub("\\|.*", "", a)))]'
dbfread='rows = list(dbfread.DBF("core.dbf", encoding="utf-8", char_decode_errors="replace"))'
dbfread_ab='abstracts = {r["NR"].strip(): ((r["AB"] or "") + " ").replace("||| ", "").rstrip() for r in rows}'
batch_py='batch = [line.split("|")[:6] for line in open("batch.txt", encoding="utf-8", errors="replace", newline="").read().rstrip("\x1a").split("\r\n") if line]'
lo_batch='soffice --headless --infilter="Text - txt - csv (StarCalc):124,34,76,1" --convert-to ods batch.txt'
vec_py='words = open("wc10.vec", "rb").read().rstrip(b"\x1a").split(); counts = [int(w) for w in words[2:2 + int(words[1])]]'
vec_r='v <- scan("wc10.vec", what = "", quiet = TRUE); counts <- as.integer(v[3:(2 + as.integer(v[2]))])'
pg_ab="$(cat <<'SQL'
psql lumbrak -c "SELECT nr, rtrim(replace(ab || ' ', '||| ', '')) AS ab FROM core WHERE ab <> ''"
SQL
)"
pg_core='pgdbf -m core.dbt core.dbf | sed '\''/^CREATE TABLE/s/ is VARCHAR/ "is" VARCHAR/'\'' | iconv -c -f UTF-8 -t UTF-8 | psql -q -v ON_ERROR_STOP=1 lumbrak'
pg_cr='pgdbf cr.dbf | iconv -c -f UTF-8 -t UTF-8 | psql -q -v ON_ERROR_STOP=1 lumbrak'
pg_query='psql lumbrak -c '\''SELECT nr, "is", left(ti, 40) FROM core LIMIT 3'\'''
sq_authors="$(cat <<'SQL'
SELECT c.nr, c.ti, c.vl, c."is", a.aunr, a.au, s.cs FROM core c JOIN af a ON a.nr = c.nr LEFT JOIN csau l ON l.nr = a.nr AND l.afnr = a.aunr LEFT JOIN cs s ON s.nr = l.nr AND s.csnr = l.csnr WHERE c.nr = 'n1' ORDER BY a.aunr, s.csnr;
SQL
)"
sq_journals="SELECT journalcr, count(*) AS refs FROM cr WHERE journalcr <> '' GROUP BY journalcr ORDER BY refs DESC, journalcr LIMIT 20;"
sq_refs="SELECT r.rau, r.rpy, r.journalcr, r.doi FROM core c JOIN cr r ON r.nr = c.nr WHERE c.nr = 'n1' ORDER BY r.rowid;"
r_db='db <- DBI::dbConnect(RSQLite::SQLite(), "tables.sqlite")'
r_authors="$(cat <<'R'
authors <- DBI::dbGetQuery(db, 'SELECT c.nr, c.ti, c.vl, c."is", a.aunr, a.au, s.cs FROM core c JOIN af a ON a.nr = c.nr LEFT JOIN csau l ON l.nr = a.nr AND l.afnr = a.aunr LEFT JOIN cs s ON s.nr = l.nr AND s.csnr = l.csnr WHERE c.nr = ? ORDER BY a.aunr, s.csnr', params = list("n1"))
R
)"
r_journals="$(cat <<'R'
journals <- DBI::dbGetQuery(db, "SELECT journalcr, count(*) AS refs FROM cr WHERE journalcr <> '' GROUP BY journalcr ORDER BY refs DESC, journalcr LIMIT 20")
R
)"
r_refs='refs <- DBI::dbGetQuery(db, "SELECT r.rau, r.rpy, r.journalcr, r.doi FROM core c JOIN cr r ON r.nr = c.nr WHERE c.nr = ? ORDER BY r.rowid", params = list("n1"))'
py_db='db = sqlite3.connect("tables.sqlite")'
py_authors="$(cat <<'PY'
authors = db.execute('SELECT c.nr, c.ti, c.vl, c."is", a.aunr, a.au, s.cs FROM core c JOIN af a ON a.nr = c.nr LEFT JOIN csau l ON l.nr = a.nr AND l.afnr = a.aunr LEFT JOIN cs s ON s.nr = l.nr AND s.csnr = l.csnr WHERE c.nr = ? ORDER BY a.aunr, s.csnr', ("n1",)).fetchall()
PY
)"
py_journals="$(cat <<'PY'
journals = db.execute("SELECT journalcr, count(*) AS refs FROM cr WHERE journalcr <> '' GROUP BY journalcr ORDER BY refs DESC, journalcr LIMIT 20").fetchall()
PY
)"
py_refs='refs = db.execute("SELECT r.rau, r.rpy, r.journalcr, r.doi FROM core c JOIN cr r ON r.nr = c.nr WHERE c.nr = ? ORDER BY r.rowid", ("n1",)).fetchall()'
net_copy='head -c -1 mtrx.net | iconv -c -f UTF-8 -t UTF-8 > mtrx-igraph.net'
igraph_r='g <- igraph::read_graph("mtrx-igraph.net", format = "pajek")'
igraph_py='g = igraph.Graph.Read_Pajek("mtrx-igraph.net")'
nx_py='G = igraph.Graph.Read_Pajek("mtrx-igraph.net").to_networkx()'
nets_copy='for f in cite wa wj wk; do iconv -c -f UTF-8 -t UTF-8 < $f.net > $f-igraph.net; done'
product_py='cite = igraph.Graph.Read_Pajek("cite-igraph.net"); wj = igraph.Graph.Read_Pajek("wj-igraph.net"); n = cite.vcount(); m = cite.get_adjacency_sparse(attribute="weight") @ wj.get_adjacency_sparse(attribute="weight")[:n, n:]'
clu_py='year = [int(w) for w in open("year.clu", "rb").read().split()[2:]]; described = [int(w) for w in open("dc.clu", "rb").read().split()[2:]]'
product_r='cite <- igraph::read_graph("cite-igraph.net", format = "pajek"); wj <- igraph::read_graph("wj-igraph.net", format = "pajek"); n <- igraph::vcount(cite); m <- igraph::as_adjacency_matrix(cite, attr = "weight") %*% igraph::as_adjacency_matrix(wj, attr = "weight")[1:n, -(1:n)]'
clu_r='year <- scan("year.clu", skip = 1, quiet = TRUE); described <- scan("dc.clu", skip = 1, quiet = TRUE)'

if [ ! -x "$lumbrak" ]; then
  echo "no lumbrak binary at $lumbrak: run scripts/sample.sh or set LUMBRAK" >&2
  exit 2
fi
exports=("$@")
fallback=""
if [ ${#exports[@]} -eq 0 ]; then
  corpus="${CORPUS:-${LUMBRAK_CORPUS:-$root/../shared/corpus/real}}"
  if [ -f "$corpus/wos15.txt" ]; then
    exports=("$corpus/wos15.txt" "$corpus/wos02.txt" "$corpus/wos14.txt")
  else
    exports=("$root/sample/data.txt")
    fallback="ON sample/data.txt ONLY: no real exports at $corpus (set CORPUS or name exports)"
    echo "WARNING: $fallback; the name checks have nothing non-ASCII to look at" >&2
  fi
fi

work="${WORK:-$(mktemp -d)}"
mkdir -p "$work"
chmod 755 "$work" # the database server runs as another user
pg_ctl_cmd=()
cleanup() {
  [ ${#pg_ctl_cmd[@]} -gt 0 ] && "${pg_ctl_cmd[@]}" stop -m fast >/dev/null 2>&1
  [ -z "${WORK:-}" ] && rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0 skipped=0
pass() { echo "PASS $1: $2"; passed=$((passed + 1)); }
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
skip() { echo "SKIP $1: $2"; skipped=$((skipped + 1)); }
has() { command -v "$1" >/dev/null 2>&1; }
has_py() { "$py" -c "import $1" >/dev/null 2>&1; }
has_r() { has Rscript && Rscript -e "library($1)" >/dev/null 2>&1; }

# Runs a check; the check's own line says what it saw. Status 3: it had
# nothing to look at.
verdict() { # name, command...
  local name="$1" out status
  shift
  out="$("$@" 2>&1)"
  status=$?
  case $status in
    0) pass "$name" "$out" ;;
    3) skip "$name" "$out" ;;
    *) fail "$name" "$out" ;;
  esac
}

# A fresh copy of the outputs for one tool, so no tool sees another's files.
fresh() {
  rm -rf "${work:?}/$1"
  cp -a "$work/run" "$work/$1"
  cd "$work/$1" || exit 2
}

for r in "$lo_ods" "$lo_csv" "$gdal" "$r_read" "$r_join" "$dbfread" "$pg_core" \
  "$pg_cr" "$pg_query" "$net_copy" "$igraph_r" "$igraph_py" "$nx_py" "$gdal_cr" \
  "$gdal_gpkg" "$dbfread_ab" "$batch_py" "$lo_batch" "$vec_py" "$vec_r" "$pg_ab" \
  "$nets_copy" "$product_py" "$clu_py" "$product_r" "$clu_r" \
  "$sq_authors" "$sq_journals" "$sq_refs" "$r_db" "$r_authors" "$r_journals" "$r_refs" \
  "$py_db" "$py_authors" "$py_journals" "$py_refs"; do
  grep -qF -- "$r" "$readme" || fail readme "recipe not in README.md: $r"
done

# --- the run ---------------------------------------------------------------
rm -rf "$work/run"
mkdir -p "$work/run"
cat "${exports[@]}" >"$work/run/data.txt"
# With the network set and the database, which change no other file.
(cd "$work/run" && printf '\r\r\r' | "$lumbrak" --networks --sqlite tables.sqlite >transcript.txt) || {
  echo "lumbrak failed in $work/run" >&2
  exit 1
}
echo "exports: ${exports[*]}"
echo "truth: $("$py" "$truth" facts "$work/run")"

# --- LibreOffice Calc ------------------------------------------------------
if has soffice; then
  for kind in ods csv; do
    fresh "libreoffice-$kind"
    if [ $kind = ods ]; then cmd="$lo_ods"; else cmd="$lo_csv"; fi
    # its own profile, so that a running LibreOffice does not take the job
    HOME="$work/lo-home" bash -c "$cmd" >lo.log 2>&1
    if [ ! -s "core.$kind" ]; then
      fail "libreoffice-$kind" "no core.$kind ($(tr '\n' ' ' <lo.log)); a .dbf needs libreoffice-base-drivers"
    elif [ $kind = ods ]; then
      verdict libreoffice-ods "$py" "$truth" ods . core.ods
    else
      verdict libreoffice-csv "$py" "$truth" table . core.csv memo
    fi
  done
  fresh libreoffice-batch
  HOME="$work/lo-home" bash -c "$lo_batch" >lo.log 2>&1
  if [ -s batch.ods ]; then
    pass libreoffice-batch "batch.ods written"
  else
    fail libreoffice-batch "no batch.ods ($(tr '\n' ' ' <lo.log))"
  fi
else
  skip libreoffice "soffice missing (libreoffice-calc-nogui, libreoffice-base-drivers)"
fi

# --- GDAL ------------------------------------------------------------------
if has ogr2ogr; then
  fresh gdal
  bash -c "$gdal" >gdal.log 2>&1
  verdict gdal "$py" "$truth" table . core.csv block
  bash -c "$gdal_cr" >gdal-cr.log 2>&1
  verdict gdal-cr "$py" "$truth" cr-table . cr.csv
  bash -c "$gdal_gpkg" >gdal-gpkg.log 2>&1
  got="$("$py" -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM cr").fetchone()[0])' cr.gpkg 2>&1)"
  want="$("$py" "$truth" count . cr.dbf)"
  if [ "$want" = 0 ]; then
    skip gdal-gpkg "skipped (no cited references in cr.dbf)"
  elif [ "$got" = "$want" ] && [ ! -s gdal-gpkg.log ]; then
    pass gdal-gpkg "$got rows, as in cr.dbf; no warnings"
  else
    fail gdal-gpkg "$got rows (cr.dbf has $want); $(head -c 200 gdal-gpkg.log | tr '\n' ' ')"
  fi
else
  skip gdal "ogr2ogr missing (gdal-bin)"
fi

# --- R: foreign ------------------------------------------------------------
if has_r foreign; then
  fresh r-foreign
  Rscript -e "$r_read" -e 'write.csv(d, "plain.csv", row.names = FALSE, na = "")' \
    -e "$r_join" -e 'write.csv(d, "joined.csv", row.names = FALSE, na = "")' >r.log 2>&1
  verdict r-foreign "$py" "$truth" table . plain.csv block
  verdict r-foreign+abstract.txt "$py" "$truth" table . joined.csv abstract
else
  skip r-foreign "R's foreign missing (r-base-core, r-cran-foreign)"
fi

# --- Python: dbfread -------------------------------------------------------
if has_py dbfread; then
  fresh dbfread
  "$py" -c "import csv, dbfread
$dbfread
with open('rows.csv', 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f)
    w.writerow(rows[0].keys())
    w.writerows(r.values() for r in rows)
$dbfread_ab
with open('abstracts.tsv', 'w', encoding='utf-8') as f:
    f.writelines(f'{k}\t{v}\n' for k, v in abstracts.items())
name = '$("$py" "$truth" cr-name-like "$work/run")'.rstrip('%')
rows = list(dbfread.DBF('cr.dbf', encoding='utf-8', char_decode_errors='replace'))
print(sum(1 for r in rows if name and r['CR'].startswith(name)), file=open('cr-name.count', 'w'))" >dbfread.log 2>&1
  verdict dbfread "$py" "$truth" table . rows.csv memo
  verdict dbfread-abstracts "$py" "$truth" abstracts . abstracts.tsv
  verdict dbfread-cr-name "$py" "$truth" cr-name . "$(cat cr-name.count 2>/dev/null || echo 0)"
else
  skip dbfread "python dbfread missing (python3-dbfread)"
fi

# --- PostgreSQL through pgdbf ----------------------------------------------
initdb="$(ls /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -n 1)"
if has pgdbf && has psql && [ -n "$initdb" ]; then
  fresh pgdbf
  # A throwaway server: UTF-8, no TCP, its socket in the scratch folder.
  as_pg=()
  [ "$(id -u)" -eq 0 ] && as_pg=(runuser -u postgres --)
  rm -rf "$work/pg"
  mkdir -p "$work/pg"
  [ ${#as_pg[@]} -gt 0 ] && chown postgres "$work/pg"
  "${as_pg[@]}" "$initdb" -D "$work/pg/data" -E UTF8 --locale=C.UTF-8 -A trust \
    -U postgres >"$work/pg/initdb.log" 2>&1
  pg_ctl_cmd=("${as_pg[@]}" "$(dirname "$initdb")/pg_ctl" -D "$work/pg/data")
  if "${pg_ctl_cmd[@]}" -o "-c listen_addresses='' -k $work/pg" -l "$work/pg/log" \
    -w start >/dev/null 2>&1; then
    export PGHOST="$work/pg" PGUSER=postgres
    createdb lumbrak
    if bash -c "$pg_core" >pg.log 2>&1 && bash -c "$pg_query" >>pg.log 2>&1; then
      psql -q lumbrak -c '\copy (SELECT * FROM core) TO core.csv CSV HEADER' >>pg.log 2>&1
      verdict pgdbf-core "$py" "$truth" table . core.csv memo
      # the recipe as it stands, its output unaligned and tab-separated
      printf '\\set QUIET on\n\\pset format unaligned\n\\pset tuples_only on\n\\pset fieldsep \x27\\t\x27\n' >psqlrc
      PSQLRC="$PWD/psqlrc" bash -c "$pg_ab" >abstracts.tsv 2>>pg.log
      verdict pgdbf-abstracts "$py" "$truth" abstracts . abstracts.tsv
    else
      fail pgdbf-core "$(tail -n 3 pg.log | tr '\n' ' ')"
    fi
    want="$("$py" "$truth" count . cr.dbf)"
    if bash -c "$pg_cr" >>pg.log 2>&1; then
      got="$(psql -At lumbrak -c 'SELECT count(*) FROM cr')"
      if [ "$want" = 0 ]; then
        skip pgdbf-cr "skipped (no cited references in cr.dbf)"
      elif [ "$got" = "$want" ]; then
        pass pgdbf-cr "$got rows, as in cr.dbf"
      else
        fail pgdbf-cr "$got rows, cr.dbf has $want"
      fi
      like="$("$py" "$truth" cr-name-like "$work/run")"
      verdict pgdbf-cr-name "$py" "$truth" cr-name . \
        "$(psql -At lumbrak -v like="$like" <<<"SELECT count(*) FROM cr WHERE cr LIKE :'like'")"
    else
      fail pgdbf-cr "$(tail -n 3 pg.log | tr '\n' ' ')"
    fi
  else
    fail pgdbf "could not start a PostgreSQL server (see $work/pg/log)"
  fi
else
  skip pgdbf "pgdbf, psql or initdb missing (pgdbf, postgresql)"
fi

# --- mtrx.net: igraph (R and Python), networkx -----------------------------
# Each writes g.edges (from to weight, vertices from 1), g.types, g.names.
dump_py='
with open("g.edges", "w") as f:
    f.writelines(f"{a + 1} {b + 1} {w}\n" for a, b, w in edges)
with open("g.types", "w") as f:
    f.writelines(f"{int(t)}\n" for t in types)
with open("g.names", "w", encoding="utf-8") as f:
    f.writelines(f"{n}\n" for n in names)'
if has_r igraph; then
  fresh igraph-r
  bash -c "$net_copy"
  Rscript -e "$igraph_r" -e '
    write.table(cbind(igraph::as_edgelist(g, names = FALSE), igraph::E(g)$weight),
                "g.edges", row.names = FALSE, col.names = FALSE)
    writeLines(as.character(as.integer(igraph::V(g)$type)), "g.types")
    writeLines(igraph::V(g)$id, "g.names", useBytes = TRUE)' >r.log 2>&1
  verdict igraph-r "$py" "$truth" graph . g
else
  skip igraph-r "R's igraph missing (r-base-core, r-cran-igraph)"
fi
if has_py igraph; then
  fresh igraph-python
  bash -c "$net_copy"
  "$py" -c "import igraph
$igraph_py
edges = [(e.source, e.target, e['weight']) for e in g.es]
types, names = g.vs['type'], g.vs['id']$dump_py" >py.log 2>&1
  verdict igraph-python "$py" "$truth" graph . g
else
  skip igraph-python "python igraph missing (python3-igraph)"
fi
if has_py networkx && has_py igraph; then
  fresh networkx
  bash -c "$net_copy"
  "$py" -c "import igraph
$nx_py
edges = [(a, b, d['weight']) for a, b, d in G.edges(data=True)]
types = [d['type'] for _, d in sorted(G.nodes(data=True))]
names = [d['id'] for _, d in sorted(G.nodes(data=True))]$dump_py" >nx.log 2>&1
  verdict networkx-via-igraph "$py" "$truth" graph . g
  verdict networkx-own-reader "$py" "$truth" nx-own . mtrx-igraph.net
else
  skip networkx "python networkx or igraph missing (python3-networkx, python3-igraph)"
fi

# --- the SQLite database: the sqlite3 shell, R's RSQLite, Python's sqlite3 ---
# Each tool runs the three joins of the README as they stand (article n1),
# and the references' join again for the first article that has cited
# references, and says: that article, the rows of the authors' join, the
# authors in it, the references counted in the journals' list, its first
# journal, the references of n1 and of that article. All must say what the
# .dbf tables say (read with dbfread, each byte that is not UTF-8 replaced
# by U+FFFD as in the database).
sq_truth_py='
import codecs, collections, dbfread
codecs.register_error("one", lambda e: ("\ufffd", e.start + 1))
def text(b): return b.rstrip(b" ").decode("utf-8", "one")
def rows(t): return list(dbfread.DBF(t + ".dbf", raw=True))
af, cr, cs, csau = rows("af"), rows("cr"), rows("cs"), rows("csau")
first = text(cr[0]["NR"]) if cr else "n1"
authors = [int(r["AUNR"]) for r in af if text(r["NR"]) == "n1"]
places = {int(c["CSNR"]) for c in cs if text(c["NR"]) == "n1"}
links = collections.Counter(int(r["AFNR"]) for r in csau
                            if text(r["NR"]) == "n1" and int(r["CSNR"]) in places)
counts = collections.Counter(text(r["JOURNALCR"]) for r in cr if text(r["JOURNALCR"]))
top = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0].encode()))[:20]
refs = [sum(1 for r in cr if text(r["NR"]) == n) for n in ("n1", first)]
print(first, sum(max(1, links[a]) for a in authors), len(set(authors)),
      sum(c for _, c in top), top[0][0] if top else "-", *refs)'
if has_py dbfread; then
  fresh sqlite-truth
  sq_truth="$("$py" -c "$sq_truth_py" 2>&1)"
  first="${sq_truth%% *}"
  for tool in sqlite3-shell r-rsqlite python-sqlite3; do
    fresh "$tool"
    case $tool in
      sqlite3-shell)
        has sqlite3 || { skip "$tool" "sqlite3 missing (sqlite3)"; continue; }
        a="$(sqlite3 -separator $'\t' tables.sqlite "$sq_authors")"
        j="$(sqlite3 tables.sqlite "$sq_journals")"
        got="$first $(grep -c . <<<"$a") $(cut -f5 <<<"$a" | sort -u | grep -c .)"
        got+=" $(awk -F'|' '{s += $NF} END {print s + 0}' <<<"$j")"
        got+=" $(head -n 1 <<<"$j" | sed 's/|[0-9]*$//')"
        got+=" $(sqlite3 tables.sqlite "$sq_refs" | grep -c .)"
        got+=" $(sqlite3 tables.sqlite "${sq_refs/"'n1'"/"'$first'"}" | grep -c .)" ;;
      r-rsqlite)
        has_r RSQLite || { skip "$tool" "R's RSQLite missing (r-cran-rsqlite)"; continue; }
        got="$(Rscript -e "$r_db" -e "$r_authors" -e "$r_journals" -e "$r_refs" \
          -e 'n1 <- nrow(refs)' -e "${r_refs/'"n1"'/\"$first\"}" \
          -e "cat('$first', nrow(authors), length(unique(authors\$aunr)), sum(journals\$refs), if (nrow(journals)) journals\$journalcr[1] else '-', n1, nrow(refs))" 2>&1)" ;;
      python-sqlite3)
        got="$("$py" -c "import sqlite3
$py_db
$py_authors
$py_journals
$py_refs
n1 = len(refs)
${py_refs/'"n1"'/\"$first\"}
print('$first', len(authors), len({a[4] for a in authors}), sum(j[1] for j in journals), journals[0][0] if journals else '-', n1, len(refs))" 2>&1)" ;;
    esac
    if [ "$got" = "$sq_truth" ]; then
      pass "$tool" "$got (article, join rows, authors, references in the top 20, top journal, references of n1 and of the article)"
    else
      fail "$tool" "'$got'; the tables say '$sq_truth'"
    fi
  done
else
  skip sqlite "python dbfread missing (python3-dbfread), to read the tables against"
fi

# --- batch.txt, wc10.vec ----------------------------------------------------
fresh python-batch
"$py" -c "$batch_py
open('batch.tsv', 'w', encoding='utf-8').writelines('\t'.join(r) + '\n' for r in batch)" >py.log 2>&1
verdict batch-python "$py" "$truth" batch . batch.tsv
verdict wc10.vec "$py" "$truth" vec "$work/run"
fresh python-vec
"$py" -c "$vec_py
open('counts.txt', 'w').writelines(f'{c}\n' for c in counts)" >py.log 2>&1
verdict wc10.vec-python "$py" "$truth" vec-read . counts.txt
if has Rscript; then
  fresh r-vec
  Rscript -e "$vec_r" -e 'writeLines(as.character(counts), "counts.txt")' >r.log 2>&1
  verdict wc10.vec-r "$py" "$truth" vec-read . counts.txt
else
  skip wc10.vec-r "Rscript missing (r-base-core)"
fi

# --- the network set: igraph and networkx, Python and R ----------------------
if has_py igraph; then
  fresh networks-python
  bash -c "$nets_copy"
  verdict networks-igraph "$py" "$root/tests/check_networks.py" .
  "$py" -c "import igraph
$product_py
open('m.txt', 'w').write(f'{m.shape[0]} {m.shape[1]} {m.nnz} {m.sum()}')" >py.log 2>&1
  verdict networks-product-python "$py" "$truth" product . m.txt
else
  skip networks-python "python igraph missing (python3-igraph)"
fi
fresh networks-clu-python
"$py" -c "$clu_py
open('clu.txt', 'w').write(f'{len(year)} {sum(year)} {len(described)} {sum(described)}')" >py.log 2>&1
verdict networks-clu-python "$py" "$truth" partitions . clu.txt
if has_r igraph; then
  fresh networks-r
  bash -c "$nets_copy"
  Rscript -e "$product_r" -e 'writeLines(paste(nrow(m), ncol(m), sum(m != 0), sum(m)), "m.txt")' >r.log 2>&1
  verdict networks-product-r "$py" "$truth" product . m.txt
  Rscript -e "$clu_r" -e 'writeLines(paste(length(year), sum(year), length(described), sum(described)), "clu.txt")' >r.log 2>&1
  verdict networks-clu-r "$py" "$truth" partitions . clu.txt
else
  skip networks-r "R's igraph missing (r-base-core, r-cran-igraph)"
fi

echo "$passed passed, $failed failed, $skipped skipped${fallback:+ ($fallback)}"
[ "$failed" -eq 0 ]
