#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Shapes {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            Shapes::Unit { .. } => ::core::option::Option::None,
            Shapes::Tuple { 0: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            Shapes::Named { source: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Shapes {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Shapes::Unit {} => __formatter.write_str("unit"),
            Shapes::Tuple(_0, _1) => __formatter.write_str("tuple"),
            Shapes::Named { code, source } => __formatter.write_str("named"),
        }
    }
}

