#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Rendered {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Rendered {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Rendered::Named { a, b } => path::to::render(a, b, __formatter),
            Rendered::Tuple(_0, _1) => render_pair(_0, _1, __formatter),
            Rendered::Unit {} => render_unit(__formatter),
        }
    }
}

