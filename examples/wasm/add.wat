;; The example app's WebAssembly module: adds two 32-bit integers. Turned into app/wasm/add.wasm
;; by the build (wat2wasm from wabt).
(module
  (func (export "add") (param $a i32) (param $b i32) (result i32)
    local.get $a
    local.get $b
    i32.add))
