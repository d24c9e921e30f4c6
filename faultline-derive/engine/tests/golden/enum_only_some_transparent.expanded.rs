#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for NoDisplay {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            NoDisplay::A { 0: transparent } => ::faultline::__private21::Error::source(transparent.as_dyn_error()),
            NoDisplay::B { .. } => ::core::option::Option::None,
        }
    }
}

